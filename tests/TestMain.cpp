#include <QApplication>
#include <gtest/gtest.h>

#ifdef MOZAIKON_ADDRESS_SANITIZER
// The leak check is for our code. Libraries keep blocks of their own unreachable: x265, through which libheif writes
// the tests' HEIC files, after its encoder is released; fontconfig, which librsvg asks for fonts when an SVG has text;
// libxml2, when librsvg stops it in an entity that expands too far; D-Bus, which Qt's X11 platform opens (each one
// seen here).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\nleak:libfontconfig.so\nleak:libxml2.so\nleak:libdbus-1.so\n";
}
#endif

// Every test binary runs headless with one application object, as the program has.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mozaikon"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
