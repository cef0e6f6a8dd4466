// The yardstick of bench_start: the least a QtCore program does to read an iPod's database, a
// QCoreApplication made and the file read whole. Prints the number of bytes read.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile file(app.arguments().value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextStream(stdout) << file.readAll().size() << Qt::endl;
    return 0;
}
