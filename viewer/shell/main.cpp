#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Setscape: the viewer window is not built yet."));
    label.setWindowTitle(QStringLiteral("Setscape"));
    label.show();
    return app.exec();
}
