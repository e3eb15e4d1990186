#pragma once
// The main window over a real data module whose register holds entries due
// in March 2030, in a temporary program folder (the end of the run writes
// there, never beside the test). Pictures are kept when
// SCAD_SCREENSHOT_DIR is set.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "data/data_module.h"
#include "data/program_files.h"
#include "data/scad_fields.h"
#include "platform/qt/grid/grid_widget.h"
#include "ui/main/main_window.h"
#include "ui/texts/grid_texts_italian.h"

// One entry: due on `day` of March 2030, its document dated two days before
// for the whole amount.
struct MarchEntry {
    int day;
    const char* descrizione;
    const char* nDoc;
    double attivo, passivo;
    const char* settled;
};

// The schedule grid's columns in their shown order.
enum { DScad, Descr, NDoc, DDoc, TDoc, Attivo, Passivo, Saldo, S };

class MainWindowRegister : public testing::Test {
protected:
    // Call with ASSERT_NO_FATAL_FAILURE.
    void open(std::span<const MarchEntry> entries)
    {
        ASSERT_TRUE(dir.isValid());
        UCXTRANSLATE();
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        dm = std::make_unique<TDM1>([](const std::string& message) { ADD_FAILURE() << message; });
        ProgramDir = QDir(dir.path()).absolutePath().toStdString() + "/";
        platform::MemTable& t = dm->ScadData;
        for (const MarchEntry& e : entries) {
            t.append();
            t.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, e.day));
            t.field(scad::kDescrizione).setAsString(e.descrizione);
            t.field(scad::kNDocumento).setAsString(e.nDoc);
            t.field(scad::kDataDocumento).setAsDate(platform::makeDate(2030, 2, e.day - 2));
            t.field(scad::kTDocumento).setAsAmount(e.attivo + e.passivo);
            t.field(scad::kImportoAttivo).setAsAmount(e.attivo);
            t.field(scad::kImportoPassivo).setAsAmount(e.passivo);
            t.field(scad::kSaldo).setAsAmount(e.attivo - e.passivo);
            t.field(scad::kTInserimento).setAsString(e.settled);
            t.post();
        }
        t.first();
        window = std::make_unique<TFFMAIN>();
        FFMAIN = window.get();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        grid = qobject_cast<platform::qt::GridWidget*>(window->cxGrid1);
        ASSERT_NE(grid, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        FFMAIN = nullptr;
        dm.reset();
    }

    // Grabs the window; keeps the picture when asked to.
    void picture(const char* name)
    {
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QByteArray keep = qgetenv("SCAD_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(keep)).filePath(name)));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TFFMAIN> window;
    platform::qt::GridWidget* grid = nullptr;
};
