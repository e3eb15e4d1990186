#pragma once
// The program's long-lived objects as start-up makes them (data module,
// main window, documentation window), in a temporary program folder that
// the test may replace; everything goes in reverse order at the end, the
// data module last, while the program folder is still the test's own.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "data/data_module.h"
#include "data/program_files.h"
#include "ui/documentation/documentation_window.h"
#include "ui/main/main_window.h"

class ProgramObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedProgramDir_ = ProgramDir;
        new TDM1;  // sets DM1
        useProgramDir(programDir_.path());
        FFMAIN = new TFFMAIN;
        FFINFO = new TFFINFO;
    }
    void TearDown() override
    {
        delete FFINFO;
        FFINFO = nullptr;
        delete FFMAIN;
        FFMAIN = nullptr;
        useProgramDir(programDir_.path());
        delete DM1;
        ProgramDir = savedProgramDir_;
    }

    static void useProgramDir(const QString& folder)
    {
        ProgramDir = QFile::encodeName(folder).toStdString() + "/";
    }

    QTemporaryDir programDir_;

private:
    std::string savedProgramDir_;
};
