#include <string_view>

#include "pg_store.h"
#include "sqlite_store.h"
#include "store.h"

namespace reputation {

Status OpenStore(const std::string& location, const StoreOptions& options,
                 std::unique_ptr<Store>& out) {
  const std::string_view text(location);
  if (text.starts_with("sqlite:"))
    return OpenSqliteStore(location.substr(7), options, out);
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    return OpenPostgresStore(location, options, out);
  }
  return Status::Error("unknown database \"" + location +
                       "\": use sqlite:PATH or a postgresql:// URI");
}

}  // namespace reputation
