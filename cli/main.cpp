#include "cli/clicommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt decodes every argument as UTF-8 and loses the bytes of a file name that is not valid UTF-8,
// so such a file could never be named. It is reached instead through a link in a private folder,
// named with the bytes that do decode; the link goes with the folder when the program ends.
class ArgumentNames {
public:
    QString decode(const char *argument)
    {
        const QByteArray bytes(argument);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        struct stat info {};
        if (!utf8.hasError() || ::stat(argument, &info) != 0 || !S_ISREG(info.st_mode))
            return text;
        if (!m_links) {
            m_links = std::make_unique<QTemporaryDir>();
            if (!m_links->isValid())
                return text;
        }
        QByteArray target = bytes;
        if (!target.startsWith('/'))
            target = QFile::encodeName(QDir::currentPath()) + '/' + target;
        const QString folder = m_links->path() + QStringLiteral("/%1").arg(++m_count);
        const QString link = folder + QLatin1Char('/') + text.section(QLatin1Char('/'), -1);
        if (!QDir().mkpath(folder) || ::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
            return text;
        return link;
    }

private:
    std::unique_ptr<QTemporaryDir> m_links;
    int m_count = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    ArgumentNames names;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(names.decode(argv[i]));
    return runCli(arguments, out, err);
}
