// One QCoreApplication for the engine's tests: timers and the captured process, never a window.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static int qtArgc = 1;
    static char name[] = "engine_tests";
    static char* qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
