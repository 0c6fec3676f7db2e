#pragma once

#include "platform/values/types.h"

#include <QString>

namespace startup {

// The account that runs the program, from its process token: strDomainName gets the domain (the
// host name for a local account) and strUserName the user name. kTrue only when the token was
// opened, its user read and the name found; otherwise both keep what they held before the name
// lookup.
platform::Truth GetProcessUserName(QString& strDomainName, QString& strUserName);

} // namespace startup
