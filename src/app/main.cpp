#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Pravlen %s\n", PRAVLEN_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    std::printf("Pravlen %s: the client window is not built yet.\n", PRAVLEN_VERSION);
    return 0;
}
