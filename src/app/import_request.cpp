#include "app/import_request.h"

#include <QApplication>
#include <QTimer>

#include "data/data_module.h"
#include "data/program_files.h"
#include "input/invoice/invoice_import.h"
#include "input/register/own_company.h"
#include "input/register/register_match.h"
#include "platform/qt/app/busy_cursor.h"
#include "platform/qt/app/error_box.h"
#include "ui/import/company_choice.h"
#include "ui/import/import_window.h"
#include "ui/main/main_window.h"

namespace {

constexpr int kRetryMs = 300;

using namespace scad::invoice;

void importNow(const std::vector<std::string>& paths, const std::optional<std::string>& given)
{
    std::optional<ReadResult> read;
    {
        platform::qt::BusyCursor busy;
        read = readInvoices(paths);
    }
    std::optional<std::string> company = given;
    const RememberedCompany remembered = ReadOwnCompany(ProgramDir);
    if (!company) company = remembered.id;
    // Files without a single invoice need no company: the window tells why.
    if (const std::vector<Party> parties = partiesOf(*read); !company && !parties.empty()) {
        if (!remembered.error.empty()) platform::qt::showErrorBox(remembered.error);
        company = AskOwnCompany(parties, FFMAIN);
        if (!company) return;
    }
    if (company && !remembered.id && remembered.error.empty())
        if (const std::string failure = WriteOwnCompany(ProgramDir, *company); !failure.empty())
            platform::qt::showErrorBox(failure);

    const ImportPlan plan = planEntries(*read, company.value_or(std::string()));
    const RegisterCheck check = CheckAgainstRegister(plan.entries, DM1->ScadData);
    ImportWindow window(plan, check, FFMAIN);
    if (window.exec() != QDialog::Accepted) return;
    platform::qt::BusyCursor busy;
    for (const PlannedEntry& e : check.toEnter) EnterPlannedEntry(DM1->ScadData, e);
}

void showWhenFree(const std::vector<std::string>& paths, const std::optional<std::string>& companyId)
{
    // After the start's own boxes, never over the entry dialog.
    if (!FFMAIN || !DM1 || QApplication::activeModalWidget()) {
        QTimer::singleShot(kRetryMs, qApp, [paths, companyId] { showWhenFree(paths, companyId); });
        return;
    }
    FFMAIN->BringForward();
    importNow(paths, companyId);
}

} // namespace

void ShowImport(const std::vector<std::string>& paths, const std::optional<std::string>& companyId)
{
    if (paths.empty()) return;
    // Always from the event loop: the window's own loop must not run inside
    // whatever asked for it (the channel's socket, a drop), which may be
    // gone by the time the window closes.
    QTimer::singleShot(0, qApp, [paths, companyId] { showWhenFree(paths, companyId); });
}
