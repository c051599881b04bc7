// A run that refuses a file: it saves a line in the stand-in it is given, prints the stand-in's path,
// and ends normally at a line "quit" on standard input, unless it is killed first.

#include "desktop/regularfile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString standIn = platform::RegularFile::refuse(QFile::decodeName(argv[1]));
    QFile file(standIn);
    if (!file.open(QIODevice::WriteOnly) || file.write("saved\n") != 6)
        return 1;
    file.close();
    std::printf("%s\n", QFile::encodeName(standIn).constData());
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin) && qstrcmp(line, "quit\n") != 0) {
    }
    return 0;
}
