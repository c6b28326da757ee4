#include <QApplication>
#include <gtest/gtest.h>

#ifdef MOZAIKON_ADDRESS_SANITIZER
// x265, through which libheif writes the tests' HEIC files, keeps a few buffers of its own after its encoder is
// released (each one released here); the leak check is for our code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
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
