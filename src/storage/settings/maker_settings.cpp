#include "storage/settings/maker_settings.h"

#include "storage/settings/settings.h"

namespace maker {

QString webAddress()
{
    return ReadTextSetting(QStringLiteral("Web"), QStringLiteral("Url"), kDefaultWebAddress).trimmed();
}

QString mailAddress()
{
    return ReadTextSetting(QStringLiteral("Web"), QStringLiteral("Mail"), kDefaultMailAddress).trimmed();
}

QString updateHost()
{
    return ReadTextSetting(QStringLiteral("Web"), QStringLiteral("UpdateHost"), kDefaultUpdateHost).trimmed();
}

} // namespace maker
