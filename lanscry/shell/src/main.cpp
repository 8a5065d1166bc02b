// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry: lists the shares of a machine on the network.

#include "discovery/NetworkMachineFinder.h"
#include "lanscry/LanscryApp.h"
#include "lanscry/ListingWait.h"
#include "netapi/HelperShareSource.h"
#include "secrets/SavedLoginStore.h"
#include "shares/ShareCredentials.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Lanscry"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lanscry"));

    // Every enumeration runs in the listing helper; the dialog waits for it
    // in an event loop that holds user input back.
    HelperShareSource source(DefaultListingHelperPath(), WaitReadableInEventLoop);
    // LANSCRY_DISCOVERY=off keeps the program off the network but for
    // the machines the user lists.
    std::unique_ptr<NetworkMachineFinder> finder;
    if (qEnvironmentVariable("LANSCRY_DISCOVERY") != QLatin1String("off"))
        finder = std::make_unique<NetworkMachineFinder>();
    const std::unique_ptr<SavedLoginStore> logins = CreateSecretServiceLoginStore();
    CLanscryApp theApp;
    theApp.SetMachineFinder(finder.get());
    theApp.SetCredentialSources(
        logins.get(), [] { return CurrentShareCredentials() == ShareCredentials::KerberosCcache; });
    theApp.InitInstance(source);
    return 0;
}
