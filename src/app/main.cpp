// Start and end of the run: the interface texts, the application object,
// the five long-lived objects created in order and destroyed in reverse,
// the data module last so that the register is written after every window
// is gone.
#include <QTimer>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/due_entries_request.h"
#include "app/import_request.h"
#include "app/import_run.h"
#include "app/instance_channel.h"
#include "app/reminder_run.h"
#include "app/run_script_register_offer.h"
#include "app/session_guard.h"
#include "data/data_module.h"
#include "data/program_files.h"
#include "data/server/pg_shared_register.h"
#include "ui/documentation/documentation_window.h"
#include "ui/report/report_form.h"
#include "platform/qt/app/application.h"
#include "platform/qt/app/busy_cursor.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/app/qt_translations.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/texts/grid_texts_italian.h"

int main(int argc, char** argv)
{
    // Read before anything else: a wrong line, --help and --version touch
    // neither the display nor the register.
    const StartOptions options = ReadStartOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "scadenzario: %s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Scadenzario %s\n", SCAD_VERSION);
        return 0;
    }
    // "--esporta FILE": the shared register to FILE in the data file's form.
    if (options.exportTo) {
        std::string notice;
        const std::string failure = pg::ExportSharedRegisterOfProgram(*options.exportTo, &notice);
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        if (!notice.empty()) std::printf("%s\n", notice.c_str());
        return failure.empty() ? 0 : 1;
    }
    if (options.reminder) return RunReminder(argc, argv, options.days);
    const ImportOptions import = ReadImportOptions(options);
    if (!import.error.empty()) {
        std::fprintf(stderr, "scadenzario: %s\n", import.error.c_str());
        return 2;
    }
    if (import.withoutWindow) return RunImportWithoutWindow(import);
    // A copy of this user already runs on this folder: it comes forward instead.
    const InstanceRequest request{options.dueUntil, import.paths};
    if (HandOverToRunningCopy(ExecutableFolder(), request)) return 0;
    UCXTRANSLATE();
    platform::qt::Application app(argc, argv);
    platform::qt::installQtTranslations(app);
    // The run ends when the main window closes, whatever other window (the
    // print preview) is still open.
    app.setQuitOnLastWindowClosed(false);
    setDesktopIdentity(app);
    SessionGuard session;
    switch (session.lockRegister([&request] { return HandOverToRunningCopy(ExecutableFolder(), request); },
                                 [] { return RunningCopyListens(ExecutableFolder()); })) {
    case SessionGuard::LockResult::Locked: break;
    case SessionGuard::LockResult::HandedOver: return 0;
    case SessionGuard::LockResult::Refused: return 1;
    }
    // A user of a tools/run.sh copy starting this program (the package's):
    // their register is offered, or at least named.
    OfferRunScriptRegister(RegisterFolder(ExecutableFolder()), [&session] { return session.endRequested(); });
    InstanceChannel channel(ExecutableFolder(), ServeRequest);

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

    FFMAIN->onFilesDropped = [](const std::vector<std::string>& paths) { ShowImport(paths); };
    QObject::connect(FFMAIN, &TFFMAIN::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    FFMAIN->showMaximized();
    QTimer::singleShot(0, [busy] { delete busy; });
    if (options.dueUntil) ServeRequest(request);
    if (!import.paths.empty()) ShowImport(import.paths, import.companyId);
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
