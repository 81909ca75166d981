// vanto-icons LOGO FOLDER NAME SIZE...: writes FOLDER/<SIZE>x<SIZE>/apps/NAME.png for every size,
// the square logo scaled down smoothly (the icon theme's layout).
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: vanto-icons LOGO FOLDER NAME SIZE...\n");
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    // QImage is null when the file is missing or cannot be decoded, so both cases get the same
    // message as a non-square logo.
    if (logo.isNull() || logo.width() != logo.height()) {
        std::fprintf(stderr, "vanto-icons: %s is not a square image\n", argv[1]);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        // toInt returns 0 for text that is not a number, so "abc" fails the range check below just
        // like "0".
        const int size = QString::fromLatin1(argv[i]).toInt();
        // Sizes larger than the logo are refused, so every icon is scaled down and never up.
        if (size < 1 || size > logo.width()) {
            std::fprintf(stderr, "vanto-icons: size %s is not between 1 and the logo's %d\n", argv[i], logo.width());
            return 1;
        }
        // %2 appears twice, so one arg fills both, e.g. FOLDER "out" and size 48 give
        // "out/48x48/apps".
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QString file = QString("%1/%2.png").arg(folder, QString::fromLocal8Bit(argv[3]));
        const QImage icon = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // mkpath also succeeds when the folder already exists. The first failure stops the loop
        // and leaves the sizes already written in place.
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "vanto-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
