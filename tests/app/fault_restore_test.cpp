// The start after a run that did not end in order: a recovery copy that
// differs from the data file leads to the question, answered here through the
// box's own buttons as a person would. "Sì" brings the unsaved changes
// back (and the normal end then writes them and removes the copy); "No"
// keeps the copy aside under a dated name.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/time.h>

#include "app/session_restore.h"
#include "data/data_file.h"
#include "data/data_module.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "fault_program_run.h"
#include "platform/regional/regional_settings.h"

namespace {

using namespace fault;

class Restore : public ::testing::Test {
protected:
    Restore()
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        ::setenv("XDG_DATA_HOME", folder.data.c_str(), 1);
        writeBytes(folder.dataFile(), canonicalRegister(2));
        copy = RecoveryCopyPath(folder.dir);
        writeBytes(copy, canonicalRegister(3));
        const timeval later[2] = {{std::time(nullptr) + 5, 0}, {std::time(nullptr) + 5, 0}};
        ::utimes(copy.c_str(), later);
    }

    // Starts the data module on the program folder as a start-up would.
    std::unique_ptr<TDM1> startDataModule()
    {
        auto dm = std::make_unique<TDM1>();
        ProgramDir = folder.dir;
        if (const auto read = LoadDataFile(dm->ScadData, folder.dataFile()); !read.ok()) ADD_FAILURE() << read.error().message;
        return dm;
    }

    // Presses `answer` in the question box once it is up; records its text.
    void answerWith(const QString& answer)
    {
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no question was asked";
            question = box->text();
            caption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer) b->click();
        });
    }

    ProgramFolder folder;
    std::string copy;
    QString question, caption;
};

TEST_F(Restore, bringsBackTheUnsavedChangesOnSi)
{
    auto dm = startDataModule();
    answerWith(QString::fromUtf8("Sì"));
    OfferRecoveryCopy(*dm);
    EXPECT_TRUE(question.contains(QString::fromUtf8("Ripristinare le modifiche non salvate?")))
        << question.toStdString();
    EXPECT_EQ(dm->ScadData.recordCount(), 3u);

    dm.reset();  // the normal end of the run
    EXPECT_EQ(readBytes(folder.dataFile()), canonicalRegister(3));
    EXPECT_TRUE(folder.recoveryFiles().empty()) << "the copy is gone once the data file holds it";
}

TEST_F(Restore, keepsTheCopyAsideOnNo)
{
    auto dm = startDataModule();
    answerWith(QStringLiteral("No"));
    OfferRecoveryCopy(*dm);
    EXPECT_EQ(dm->ScadData.recordCount(), 2u);
    dm.reset();
    EXPECT_EQ(readBytes(folder.dataFile()), canonicalRegister(2));
    const std::vector<std::string> files = folder.recoveryFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(folder.recoveryFolder() + files[0], copy) << "kept under a dated name";
    EXPECT_EQ(readBytes(folder.recoveryFolder() + files[0]), canonicalRegister(3));
}

// By content, not by the clock: a copy that holds just what the data file
// holds is not offered (and goes), whatever the files' times; one that
// differs is offered even when the data file's time is ahead.
TEST_F(Restore, asksOnlyWhenTheCopyDiffersFromTheDataFile)
{
    const timeval ahead[2] = {{std::time(nullptr) + 86400, 0}, {std::time(nullptr) + 86400, 0}};
    ::utimes(folder.dataFile().c_str(), ahead);
    {
        auto dm = startDataModule();
        answerWith(QStringLiteral("No"));
        OfferRecoveryCopy(*dm);
        EXPECT_TRUE(question.contains(QString::fromUtf8("Ripristinare le modifiche non salvate?")));
    }
    writeBytes(copy, canonicalRegister(2));
    auto dm = startDataModule();
    OfferRecoveryCopy(*dm);  // a question here would never be answered
    EXPECT_EQ(dm->ScadData.recordCount(), 2u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
}

} // namespace
