// Child of tst_savecrash: `savecrash_child FILE KEY1 SECRET1 KEY2 SECRET2` saves the settings
// in FILE again and again, alternating the two pairs of values, until it is killed. It prints
// "ready" once, just before the first save.

#include "platform/files/IniFile.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    const QString path = arg(1);
    const QList<IniFile::Entry> pairs[2] = {
        {{QStringLiteral("AppKey"), arg(2)}, {QStringLiteral("AppSecret"), arg(3)}},
        {{QStringLiteral("AppKey"), arg(4)}, {QStringLiteral("AppSecret"), arg(5)}},
    };
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 1;; i ^= 1)
        IniFile::writeValues(path, QStringLiteral("SETTINGS"), pairs[i]);
}
