// Lanscry: lists the shares of a machine on the network.

#include "lanscry/LanscryApp.h"
#include "shares/NetapiShareSource.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // One device pixel per pixel: the layout is in whole pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Lanscry"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lanscry"));

    const std::unique_ptr<ShareSource> source = CreatePlatformShareSource();
    CLanscryApp theApp;
    theApp.InitInstance(*source);
    return 0;
}
