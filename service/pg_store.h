// The fleet store: PostgreSQL through libpq, with the same schema as the embedded one. Several
// service instances may share one database; each keeps a pool of connections with the lookup
// prepared once per connection.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace reputation {

// `uri` is a libpq connection URI ("postgresql://..." or "postgres://...").
Status OpenPostgresStore(const std::string& uri, const StoreOptions& options,
                         std::unique_ptr<Store>& out);

}  // namespace reputation
