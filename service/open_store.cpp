#include <string_view>

#include "pg_store.h"
#include "sqlite_store.h"
#include "store.h"

namespace reputation {

Status OpenStore(const std::string& spec, const StoreOptions& options,
                 std::unique_ptr<Store>& out) {
  const std::string_view text(spec);
  if (text.starts_with("sqlite:"))
    return OpenSqliteStore(spec.substr(7), options, out);
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    return OpenPostgresStore(spec, options, out);
  }
  return Status::Error("unknown database \"" + spec + "\": use sqlite:PATH or a postgresql:// URI");
}

}  // namespace reputation
