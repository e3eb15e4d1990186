#pragma once
// The report form: holds the definition of the print report of the whole
// register (`QRSTScad`, with its printer settings kept between runs) and
// opens its preview. Never shown itself.
#include <QObject>
#include <QPointer>

#include "platform/report/report_definition.h"

namespace platform {
class MemTable;
namespace qt {
class ReportPreview;
}
} // namespace platform

class TFFQRSTSCAD : public QObject {
    Q_OBJECT
public:
    explicit TFFQRSTSCAD(QObject* parent = nullptr);
    ~TFFQRSTSCAD() override;

    platform::report::Report QRSTScad;

    // Runs the report into a new preview window and returns when that
    // window has closed or the program is ending. The main window stays
    // usable meanwhile. While a preview is open, asking again brings it to
    // the front instead of opening a second one.
    void ApriAnteprima();

    // The table the report reads: the schedule table of DM1 unless set.
    void setTable(platform::MemTable* table) { table_ = table; }
    platform::MemTable* table() const;
    // The preview open now (nullptr: none).
    platform::qt::ReportPreview* preview() const;

private:
    platform::MemTable* table_ = nullptr;
    QPointer<platform::qt::ReportPreview> preview_;
};

extern TFFQRSTSCAD* FFQRSTSCAD;
