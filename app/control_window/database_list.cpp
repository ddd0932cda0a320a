/*
 * Lists a server's databases by opening a connection to its catalogue database and running the
 * backend's list query. It keeps the first column of each row when that column holds a string.
 */
#include "app/control_window/database_list.h"

#include <stdexcept>

#include "platform/database_registry.h"

namespace rs::gui {

std::vector<std::string> ListDatabases(const DatabaseLogin& login) {
  const std::string query = DatabaseListQuery(login.backend);
  const std::string connection = SelectionConnection(login);
  if (query.empty() || connection.empty())
    throw std::invalid_argument("the " + login.backend + " backend has no list of databases");
  // Drops the backend prefix, so "postgresql:host=db dbname=postgres" becomes "host=db
  // dbname=postgres". The backend is passed separately.
  const std::string text = connection.substr(connection.find(':') + 1);
  const auto db = db::OpenConnection({login.backend, text});
  std::vector<std::string> names;
  for (const auto& row : db->Execute(query, {}).rows)
    if (!row.empty())
      if (const auto* name = std::get_if<std::string>(&row[0])) names.push_back(*name);
  return names;
}

}  // namespace rs::gui
