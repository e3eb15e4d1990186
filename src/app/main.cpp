#include <QApplication>

#include "ui/main/ffmain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TFFMAIN w;
    w.show();
    return app.exec();
}
