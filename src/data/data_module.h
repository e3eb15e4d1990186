#pragma once
// The data module: owns the schedule table and the data source through which
// the main grid follows it. Constructing it runs DataModuleCreate (program
// folder, open the table, read the data file); destroying it runs
// DataModuleDestroy (write the data file, close the table).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/files/file_identity.h"

namespace pg {
class SharedRegister;
}

class TDM1 {
public:
    // onError shows an error to the user (the error box); it receives the
    // message in UTF-8 and is also used by DataModuleDestroy.
    explicit TDM1(std::function<void(const std::string& message)> onError = {});
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    platform::MemTable ScadData;
    platform::DataSource DSScad;

    std::function<void(const std::string& message)> onError;

    void DataModuleCreate();
    void DataModuleDestroy();
    // The end of the run's write alone, once: the register to the data
    // file, or, when that must not or cannot be, to the recovery copy.
    // For a run that ends without its windows (the display went away);
    // DataModuleDestroy calls it too, and a second call does nothing.
    void WriteRegister();
    void ScadDataAfterInsert();

    // The end of the run writes no file at all: the run changed nothing and
    // what lies on disk is to be decided at the next start.
    void LeaveFilesAsTheyAre() { leaveFiles_ = true; }

    // The register on a server, when the program folder's Scaddata.pg
    // names one; nullptr when the register is the data file.
    pg::SharedRegister* shared() const { return shared_.get(); }
    // Scaddata.pg names a server that could not be used: the box has said
    // why, and the run must end having written nothing.
    bool sharedRegisterUnavailable() const { return sharedUnavailable_; }

private:
    void reportError(const std::string& message);
    void readDataFile(const std::string& path);
    // The end of the run: the register goes to the data file, or, when that
    // file must not be replaced, to the recovery copy.
    void saveToDataFile(const std::string& path);
    void saveToRecoveryCopy(const std::string& path);

    // Why the data file must not be replaced ("" : it may be): it could not
    // be read, it is not a regular file, or it was read only in part and no
    // copy of it could be kept.
    std::string keepDataFile_;
    // The file read at the start (or none): the end of the run replaces
    // only that one, never a file or a link put in its place meanwhile.
    platform::ExpectedFile dataFile_;
    std::string dataFilePath_;
    bool leaveFiles_ = false;
    bool written_ = false;

    // True when Scaddata.pg is there: the register is then the server's.
    bool openSharedRegister();
    std::unique_ptr<pg::SharedRegister> shared_;
    bool sharedUnavailable_ = false;
};

// The one data module, created first and destroyed last (nullptr outside that span).
extern TDM1* DM1;
