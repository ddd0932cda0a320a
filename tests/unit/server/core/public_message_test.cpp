/*
 * Tests for PublicErrorText, which turns internal error text into text that can be shown to a
 * client. Paths under the site directory are shortened to their part inside the site, other
 * absolute paths are cut to their last component, and database connection failures are replaced by
 * one fixed message. Other text, including line breaks, is kept as it is.
 */
#include "server/core/public_message.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

TEST(PublicErrorText, PathsRelativeToTheSiteAndNoDatabaseDetails) {
  // The site directory ends with a slash, so a path below it loses the whole prefix,
  // "/srv/rs/site/" included.
  const std::string site = "/srv/rs/site/";
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Export error: cannot create /srv/rs/site/htdocs/sid_fA/x.pdf",
       "Export error: cannot create htdocs/sid_fA/x.pdf"},
      {"Report load error. /srv/rs/site/reports/a.fr3: line 3", "Report load error. reports/a.fr3: line 3"},
      // Outside the site only the last component is named.
      {"cannot create the picture cache file in /var/tmp/rs: No space left on device",
       "cannot create the picture cache file in rs: No space left on device"},
      {"cannot write \"/var/cache/rs/$frAB.tmp\".", "cannot write \"$frAB.tmp\"."},
      // Not paths: divisions, URLs, protocol names.
      {"query Q: division a / b, see http://x/y and HTTP/1.1", "query Q: division a / b, see http://x/y and HTTP/1.1"},
      {"Report prepare error: query Orders: cannot open the postgresql database: connection to server at "
       "\"10.1.2.3\", port 5432 failed: FATAL:  password authentication failed for user \"rs\"",
       "Report prepare error: query Orders: Error database connection!"},
      // libpq's further lines and its second attempt belong to the same failure.
      {"Report prepare error: query Q: cannot open the postgresql database: connection to server at \"localhost\" "
       "(::1), port 1 failed: Connection refused\n\tIs the server running on that host and accepting TCP/IP "
       "connections?\nconnection to server at \"localhost\" (127.0.0.1), port 1 failed: Connection refused\n"
       "\tIs the server running?\nquery R: unknown field",
       "Report prepare error: query Q: Error database connection!\nquery R: unknown field"},
      {"query Q: cannot open the odbc database: [FreeTDS][SQL Server]Unable to connect: Server=db1;Port=1433",
       "query Q: Error database connection!"},
      {"first\nsecond\n", "first\nsecond\n"},
      {"", ""},
  };
  // In the database cases the replacement covers the connection error and the libpq lines after it
  // up to the next line that starts with "query", while the text before it is kept.
  for (const Case& c : cases) EXPECT_EQ(PublicErrorText(c.text, site), c.shown) << c.text;
}

}  // namespace
}  // namespace rs
