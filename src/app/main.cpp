// Start and end of the run: the interface texts, the application object,
// the five long-lived objects created in order and destroyed in reverse,
// the data module last so that the register is written after every window
// is gone.
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/desktop_identity.h"
#include "app/session_guard.h"
#include "data/data_module.h"
#include "data/pg_shared_register.h"
#include "ui/documentation/documentation_window.h"
#include "ui/report/report_form.h"
#include "platform/memory/huge_page_heap.h"
#include "platform/qt/application.h"
#include "platform/qt/busy_cursor.h"
#include "platform/qt/error_box.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/texts/grid_texts_italian.h"

namespace {

// About 150,000 rows: below, the register reads in a moment on small pages
// and the restart would cost more than it saves.
constexpr std::uintmax_t kRegisterWorthHugePages = std::uintmax_t(16) << 20;

} // namespace

int main(int argc, char** argv)
{
    // "--esporta FILE": the shared register to FILE in the data file's form.
    if (argc == 3 && std::strcmp(argv[1], "--esporta") == 0) {
        const std::string failure = pg::ExportSharedRegisterOfProgram(argv[2]);
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        return failure.empty() ? 0 : 1;
    }
    if (RegisterFileBytes() >= kRegisterWorthHugePages) platform::restartWithHugePageHeap(argv);
    UCXTRANSLATE();
    platform::qt::Application app(argc, argv);
    // The run ends when the main window closes, whatever other window (the
    // print preview) is still open.
    app.setQuitOnLastWindowClosed(false);
    setDesktopIdentity(app);
    SessionGuard session;
    if (!session.lockRegister()) return 1;

    new TDM1([](const std::string& message) { platform::qt::showErrorBox(message); });
    if (DM1->sharedRegisterUnavailable()) {
        delete DM1;
        return 1;
    }
    session.startRecovery();
    // The windows of a large register take a moment to build and show:
    // busy until the event loop answers.
    auto* busy = new platform::qt::BusyCursor;
    FFMAIN = new TFFMAIN;
    FMFSCAD = new TFMFSCAD;
    FFQRSTSCAD = new TFFQRSTSCAD;
    FFINFO = new TFFINFO;

    QObject::connect(FFMAIN, &TFFMAIN::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    FFMAIN->showMaximized();
    QTimer::singleShot(0, [busy] { delete busy; });
    const int result = app.exec();

    delete FFINFO;
    FFINFO = nullptr;
    delete FFQRSTSCAD;
    FFQRSTSCAD = nullptr;
    delete FMFSCAD;
    FMFSCAD = nullptr;
    delete FFMAIN;
    FFMAIN = nullptr;
    session.stopRecovery();
    delete DM1;  // writes the register
    return result;
}
