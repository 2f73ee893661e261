#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests run with a GUI application object so that code drawing with QtGui works; the
// offscreen platform keeps it headless.
//
// CTest runs every test in its own process, many at once. Each process gets a home of its
// own (settings, data and private temporary folder) so that tests which clean or count
// files in those folders never see another test's files.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qSetMessagePattern(QStringLiteral("%{message}"));
    QTemporaryDir home;
    if (home.isValid())
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
