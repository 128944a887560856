// Takes the screenshots the AppStream metainfo shows, from the real main
// window on Qt's offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/packaging/cryvault_screenshots OUT_DIR [WIDTH HEIGHT]
// Built on demand only (target cryvault_screenshots); packaging/screenshots/take.sh runs it.
#include "app/CryvaultApplication.h"
#include "app/EncryptTab.h"
#include "app/MainWindow.h"
#include "workbench/Algorithm.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Looks up a control by object name anywhere under the window; a missing one is reported on stderr
// and comes back null, so main can stop with exit status 1.
template <typename T>
T* control(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        std::fprintf(stderr, "no control named %s\n", name);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    CryvaultApplication app(argc, argv);
    // This is checked only after the application exists, because QApplication removes the Qt
    // options it recognises from argc and argv, leaving just OUT_DIR and the optional size.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: cryvault_screenshots OUT_DIR [WIDTH HEIGHT]\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const int width = argc == 4 ? QString::fromLocal8Bit(argv[2]).toInt() : 1280;
    const int height = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 900;
    // The window starts in a fresh temporary folder, which is deleted when start goes out of scope
    // at the end of main.
    QTemporaryDir start;
    if (!start.isValid() || !QDir().mkpath(outDir))
        return 1;

    MainWindow window(start.path());
    window.state().STRTTIPS_FLG = false;
    window.show();
    window.resize(width, height);
    window.showTab(MainWindow::MainTab::Encrypt);
    window.encryptTab()->showAlgorithm(*algorithmNamed(QStringLiteral("AES")));

    auto* plain = control<QPlainTextEdit>(window, "AEMemo1");
    auto* generate = control<QPushButton>(window, "AEGenKeyBtn");
    auto* encrypt = control<QPushButton>(window, "AEEncBtn");
    if (!plain || !generate || !encrypt)
        return 1;
    plain->setPlainText(QStringLiteral("Meet me at the harbour at nine.\nBring the blue folder."));
    generate->click();
    encrypt->click();

    int status = 1;
    // The grab runs from the event loop after 300 ms, so pending layout and paint events are
    // handled first. status stays 1 unless the PNG is saved; for example, arguments 1024 768 give
    // encrypt-aes-1024x768.png.
    QTimer::singleShot(300, [&] {
        const QString path = QDir(outDir).filePath(
            argc == 4 ? QStringLiteral("encrypt-aes-%1x%2.png").arg(width).arg(height)
                      : QStringLiteral("encrypt-aes.png"));
        status = window.grab().save(path) ? 0 : 1;
        std::printf("%s\n", qPrintable(path));
        app.quit();
    });
    app.exec();
    return status;
}
