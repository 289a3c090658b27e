#pragma once

// The three web hosts the other-apps list knows: the maker's own site, the
// App Store's web host and the maker's store, whose sub-domains are accepted
// too. Links are allowed, marked and given their campaign query by these
// hosts alone, and the feed addresses live on the maker's host. The values
// are build settings (VELLUMET_MAKER_HOST and friends); their defaults sit on
// the reserved ".example" domain so that an unconfigured build never reaches
// a real site. All lower case, as hosts are compared.

#include <QString>

namespace vellumet::MoreAppsKit::Hosts {

#ifndef VELLUMET_MAKER_HOST
#define VELLUMET_MAKER_HOST "orrinwold.example"
#endif
#ifndef VELLUMET_APP_STORE_HOST
#define VELLUMET_APP_STORE_HOST "appstore.example"
#endif
#ifndef VELLUMET_STORE_HOST
#define VELLUMET_STORE_HOST "orrinwold-store.example"
#endif

inline QString maker() {
    return QStringLiteral(VELLUMET_MAKER_HOST);
}
inline QString appStore() {
    return QStringLiteral(VELLUMET_APP_STORE_HOST);
}
inline QString store() {
    return QStringLiteral(VELLUMET_STORE_HOST);
}

} // namespace vellumet::MoreAppsKit::Hosts
