// A request of another start served by the running copy: the channel
// between the two, the window brought forward, and the reminder's entries
// shown through the grid's ordinary filter, which the user removes as any.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocalSocket>
#include <QTest>

#include <sys/stat.h>

#include "app/due_entries_request.h"
#include "app/instance_channel.h"
#include "main_window_register.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/filter/filter_grid_binding.h"

namespace {

// Pending entries are those not marked "S" (a blank or an empty mark counts as pending); up to the
// 17th these are Rossi (1250.50 active), the energy bill (212.37) and the leasing (430.90), whose
// passive sum is 643.27.
constexpr MarchEntry kEntries[] = {
    {3, "Affitto ufficio marzo", "100", 0, 850, "S"},        {3, "Fattura Rossi S.r.l.", "101", 1250.5, 0, " "},
    {10, "Bolletta energia elettrica", "102", 0, 212.37, " "}, {10, "Fattura Bianchi & C.", "103", 780, 0, "S"},
    {17, "Rata leasing furgone", "104", 0, 430.9, ""},       {24, "Fattura Verdi S.p.A.", "105", 2300, 0, " "},
};

class InstanceRequest_ : public MainWindowRegister {
protected:
    void SetUp() override
    {
        // Opens the main window on these six entries; the filter binding is the grid's child the
        // requests act through.
        ASSERT_NO_FATAL_FAILURE(open(kEntries));
        binding = grid->findChild<platform::qt::FilterGridBinding*>();
        ASSERT_NE(binding, nullptr);
        // A runtime folder of this test's own, the user's alone.
        ASSERT_TRUE(runtime.isValid());
        ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
        // The instance socket is placed under this variable, so each test gets a fresh private
        // folder, and the previous value is put back in TearDown.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        MainWindowRegister::TearDown();
    }

    platform::qt::FilterGridBinding* binding = nullptr;
    QTemporaryDir runtime;
    QByteArray savedRuntime;
};

TEST_F(InstanceRequest_, TheRemindersDayFiltersPendingEntriesDueUpToItThroughTheFilterBox)
{
    // 17/03/2030 keeps three rows: the rent and Bianchi are marked "S", and Verdi is due on the
    // 24th.
    ShowDueEntries(*window, platform::makeDate(2030, 3, 17));
    EXPECT_EQ(grid->view().shownRowCount(), 3u) << "settled ones and later ones left out";
    EXPECT_FALSE(binding->box()->isHidden());
    EXPECT_EQ(binding->box()->textLabel()->text().toStdString(), "(D.Scad. e' minore o uguale a 17/03/2030) AND (S e' diverso da S)");
    EXPECT_EQ(grid->view().footerText(Attivo), "1250,50");
    EXPECT_EQ(grid->view().footerText(Passivo), "643,27");
    // Removed as any filter.
    binding->state().clear();
    EXPECT_EQ(grid->view().shownRowCount(), 6u);
    EXPECT_TRUE(binding->box()->isHidden());
}

TEST_F(InstanceRequest_, TheChannelCarriesTheRequestAndServingItBringsTheWindowForward)
{
    const std::string programDir = ProgramDir;
    std::vector<InstanceRequest> received;
    // Every request the channel accepts is handed to this callback, here collected in order.
    InstanceChannel channel(programDir, [&](const InstanceRequest& r) { received.push_back(r); });
    ASSERT_TRUE(channel.listening());
    struct stat st{};
    ASSERT_EQ(::stat(InstanceSocketPath(programDir).toLocal8Bit().constData(), &st), 0);
    // No group or other permission bits on the socket.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the socket is the user's alone";

    // The other start blocks while it waits for the answer: from a thread.
    auto handOver = [&](const InstanceRequest& r) {
        bool taken = false;
        std::thread other([&] { taken = HandOverToRunningCopy(programDir, r); });
        while (received.size() < 10 && !QTest::qWaitFor([&] { return taken; }, 50)) {}
        other.join();
        return taken;
    };
    EXPECT_TRUE(handOver({}));
    EXPECT_TRUE(handOver({platform::makeDate(2030, 3, 17)}));
    // "Apri con" of invoice files: their paths, whatever they hold.
    const std::vector<std::string> invoices = {"/home/a/Fatture 2026/IT01234567890_00012.xml",
                                               "/tmp/x%20y\n.xml.p7m", "/tmp/strano\xE8 nome.zip"};
    // Paths with spaces, a percent sign, a newline and a non-UTF-8 byte must arrive unchanged.
    EXPECT_TRUE(handOver({std::nullopt, invoices}));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_FALSE(received[0].dueUntil.has_value());
    EXPECT_EQ(received[1].dueUntil, platform::makeDate(2030, 3, 17));
    EXPECT_EQ(received[2].importPaths, invoices);
    // Drops the import request, leaving the two the stranger check counts on, with received[1] the
    // dated one served at the end.
    received.pop_back();

    // Another program folder has no copy running.
    EXPECT_FALSE(HandOverToRunningCopy(programDir + "altro/", {}));

    // A line that is no request is dropped unanswered.
    QLocalSocket stranger;
    stranger.connectToServer(InstanceSocketPath(programDir));
    ASSERT_TRUE(stranger.waitForConnected(2000));
    // The channel closes the connection without a reply and does not call the callback.
    stranger.write("cancella tutto\n");
    stranger.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(stranger.readAll(), "");
    EXPECT_EQ(received.size(), 2u);

    // Minimized first, so the check below shows that serving the request restores the window.
    window->showMinimized();
    QTest::qWait(50);
    ServeRequest(received[1]);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(grid->view().shownRowCount(), 3u);
}

TEST_F(InstanceRequest_, TheFilterWaitsForAnOpenBoxToClose)
{
    QDialog box(window.get());
    box.setModal(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &box; }, 2000));
    // A modal box is up, so the filter is held back; 400 ms pass without any change, and the
    // filter applies only once the box is closed.
    ServeRequest({platform::makeDate(2030, 3, 17)});
    QTest::qWait(400);
    EXPECT_EQ(grid->view().shownRowCount(), 6u) << "nothing changes under the box";
    box.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->view().shownRowCount() == 3u; }, 3000));
}

} // namespace
