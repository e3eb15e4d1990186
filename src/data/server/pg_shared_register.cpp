#include "data/server/pg_shared_register.h"

#include "data/program_files.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <sstream>

#include "data/data_file.h"
#include "data/server/pg_snapshot.h"
#include "data/recovery_copy.h"
#include "data/register_backup.h"
#include "data/scad_fields.h"
#include "platform/files/error.h"
#include "platform/files/file_identity.h"
#include "platform/files/file_reader.h"
#include "platform/regional/regional_settings.h"
#include "platform/text/cp1252.h"

const std::string SharedRegisterFileName = "Scaddata.pg";

namespace {

// A few lines of settings; anything larger is no such file.
constexpr std::uint64_t kSettingsLimit = 64 * 1024;

// A group of the owner's alone (the name of its user, no other members), as
// systems with a group per user give each file: its write right is theirs.
bool privateGroup(gid_t gid, uid_t owner)
{
    const group* g = ::getgrgid(gid);
    const passwd* pw = g ? ::getpwuid(owner) : nullptr;
    if (!g || !pw || pw->pw_gid != gid || std::strcmp(g->gr_name, pw->pw_name) != 0) return false;
    for (char** member = g->gr_mem; member && *member; ++member)
        if (std::strcmp(*member, pw->pw_name) != 0) return false;
    return true;
}

// Why the file the descriptor reads may not say which server to use: in a
// folder the office shares, whoever may write it may send this user's
// changes, and password, to a server of their choosing.
std::optional<std::string> foreignSettings(const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return "appartiene a un altro utente (\"" + platform::userName(st.st_uid) + "\")";
    if (st.st_mode & S_IWOTH) return "può essere modificato da qualunque utente";
    if ((st.st_mode & S_IWGRP) && !privateGroup(st.st_gid, st.st_uid))
        return "può essere modificato da altri utenti del gruppo";
    return std::nullopt;
}

// Scaddata.pg read as every file from outside is: a link someone else
// made, a FIFO, a device or an endless file refused at once, and the file
// read the very one whose owner and rights were checked.
std::optional<std::string> readSettingsFile(const std::string& path, std::string& refused)
{
    const std::string named = "Il file \"" + path + "\" che indica il server del registro ";
    const std::string ending = ": il programma non si collega al server e si chiude senza scrivere nulla.";
    if (const std::optional<std::string> why = platform::foreignLink(path)) {
        refused = named + *why + ending;
        return std::nullopt;
    }
    platform::FileResult<platform::ReadableFile> opened = platform::openToRead(path, kSettingsLimit);
    if (!opened.ok()) {
        refused = platform::unreadFileMessage("il file del server del registro", path, opened.error());
        refused += "\nIl programma non si collega al server e si chiude senza scrivere nulla.";
        return std::nullopt;
    }
    platform::ReadableFile& file = opened.value();
    struct stat st{};
    if (::fstat(file.descriptor(), &st) != 0) {
        refused = named + "non si può esaminare (" + std::strerror(errno) + ")" + ending;
        return std::nullopt;
    }
    if (const std::optional<std::string> why = foreignSettings(st)) {
        refused = named + *why + ending;
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(file.size()) + 1, '\0');
    std::size_t end = 0;
    for (;;) {
        if (end == text.size()) text.resize(std::min<std::size_t>(text.size() * 2, kSettingsLimit + 1));
        const ssize_t got = file.read(text.data() + end, text.size() - end);
        if (got < 0) {
            refused = named + (file.tooLarge() ? "supera i " + platform::byteSizeText(kSettingsLimit)
                                               : "non si può leggere (" + std::string(std::strerror(errno)) + ")")
                      + ending;
            return std::nullopt;
        }
        if (got == 0) break;
        end += static_cast<std::size_t>(got);
    }
    text.resize(end);
    return text;
}

} // namespace

std::optional<std::string> ReadSharedRegisterSettings(const std::string& programDir, std::string& refused)
{
    refused.clear();
    const std::string path = programDir + SharedRegisterFileName;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    const std::optional<std::string> text = readSettingsFile(path, refused);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string conninfo;
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!conninfo.empty()) conninfo += ' ';
        conninfo += line.substr(start);
    }
    return conninfo;
}

namespace pg {

namespace {

using platform::MemTable;
using platform::RowId;


// How long a change may wait for the server's answer before the server is
// taken for away.
constexpr auto kPatience = std::chrono::seconds(2);

// A call made on the window's thread that waits for the server longer than
// kPatience has its connection cut: it then fails at once, as on a broken
// connection, and the register goes out of connection.
class Patience {
public:
    explicit Patience(int socket)
        : watch_([this, socket] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!ended_.wait_for(lock, kPatience, [this] { return done_; })) ::shutdown(socket, SHUT_RDWR);
          })
    {
    }
    ~Patience()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watch_.join();
    }
    Patience(const Patience&) = delete;
    Patience& operator=(const Patience&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watch_;  // last: started once the rest is made
};

const char* const kNotConnected = "Il registro condiviso sul server non è raggiungibile";

// What a copy in the data file's form says of the `replaced` characters it
// wrote as "?" ("" for none).
std::string replacedCharactersNotice(std::size_t replaced)
{
    if (replaced == 0) return {};
    const bool one = replaced == 1;
    return std::to_string(replaced) + (one ? " carattere" : " caratteri")
           + " del registro che il file dati (Windows-1252) non può contenere "
           + (one ? "è stato scritto" : "sono stati scritti") + " come \"?\"; nel registro sul server restano come sono.";
}

} // namespace

std::string WhoChanges()
{
    std::string user = "?";
    if (const passwd* pw = ::getpwuid(::getuid())) user = pw->pw_name;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Valid UTF-8 whatever the system's names hold: the server refuses any other.
    return platform::cp1252ToUtf8(platform::utf8ToCp1252(user + "@" + host));
}

SharedRegister::SharedRegister(MemTable& table, std::string conninfo, std::string programDir)
    : table_(table), conninfo_(std::move(conninfo)), programDir_(std::move(programDir)), changedBy_(WhoChanges()),
      journal_(programDir_), originals_(table)
{
}

SharedRegister::~SharedRegister()
{
    stopSending();
    for (const int fd : wake_)
        if (fd >= 0) ::close(fd);
    if (observing_) table_.removeObserver(this);
    if (table_.originalTexts() == &originals_) table_.setOriginalTexts(nullptr);
}

void SharedRegister::keepLoadedOriginals()
{
    originals_.clear();
    for (const OriginalText& text : conn_.takeLoadedOriginals()) originals_.add(text);
    table_.setOriginalTexts(&originals_);
}

// The fields the user changed in `row` since the edit began: those alone
// go to the server. Unknown (the edit's start not seen): all.
std::uint32_t SharedRegister::fieldsChangedByUser(RowId row, const EntryValues& now)
{
    if (row != editedRow_) return kAllFields;
    editedRow_ = platform::kNoRow;
    std::uint32_t fields = 0;
    for (int f = 0; f < scad::kFieldCount; ++f) {
        const std::uint32_t bit = 1u << f;
        const auto i = static_cast<std::size_t>(f);
        if ((beforeEdit_.nulls & bit) != (now.nulls & bit) || beforeEdit_.fields[i] != now.fields[i]) fields |= bit;
    }
    return fields;
}

SharedRegister::Ref& SharedRegister::ref(RowId row)
{
    if (row >= refs_.size()) refs_.resize(std::max<std::size_t>(row + 1, refs_.size() * 2));
    return refs_[row];
}

bool SharedRegister::open()
{
    if (!conn_.open(conninfo_)) {
        error_ = std::string(kNotConnected) + " (\"" + programDir_ + SharedRegisterFileName + "\"): " + conn_.lastError()
                 + "\nIl programma si chiude senza scrivere nulla.";
        return false;
    }
    if (!conn_.prepareSchema() || !conn_.listen()) {
        error_ = conn_.lastError();
        conn_.close();
        return false;
    }
    connected_ = true;
    // What an earlier run confirmed and could not send goes first.
    Journal::Recovery found = journal_.recover();
    reportJournalRecovery(found);
    queue_.assign(found.pending.begin(), found.pending.end());
    flush();
    if (connected_) {
        journal_.removeIfSettled();
        // After this desktop's own journal has been sent.
        conn_.pruneAppliedKeys();
    }
    if (!connected_) {
        error_ = std::string(kNotConnected) + ": " + conn_.lastError() + "\nIl programma si chiude senza scrivere nulla.";
        // What the journal showed is said now: this box is the run's last.
        for (const std::string& message : takeMessages()) error_ += "\n" + message;
        return false;
    }
    if (conn_.prepareChangeLog()) {
        conn_.pruneDeletions();
        mark_ = conn_.registerMark();
    }
    fromSnapshot_ = mark_ && startFromSnapshot(*mark_);
    std::vector<std::int64_t> ids, versions;
    if (!fromSnapshot_ && !conn_.loadInto(table_, ids, versions)) {
        error_ = conn_.lastError();
        for (const std::string& message : takeMessages()) error_ += "\n" + message;
        conn_.close();
        connected_ = false;
        return false;
    }
    if (!fromSnapshot_) {
        loadRefs(ids, versions);
        keepLoadedOriginals();
    }
    refetch_.clear();
    gone_.clear();
    emptyAtStart_ = table_.recordCount() == 0;
    table_.addObserver(this);
    observing_ = true;
    return true;
}

// What the start found in the journal and did not send, said once.
void SharedRegister::reportJournalRecovery(const Journal::Recovery& found)
{
    if (!found.unproven && found.problem.empty()) return;
    std::string message = "Il giornale locale delle modifiche (\"" + journal_.path() + "\") ";
    if (found.unproven == 1)
        message += "conteneva una parte che non si può verificare integra (una registrazione interrotta, danneggiata"
                   " o di un tipo sconosciuto): nulla di essa è stato inviato al server.";
    else if (found.unproven)
        message += "conteneva " + std::to_string(found.unproven)
                   + " parti che non si possono verificare integre (registrazioni interrotte, danneggiate o di un"
                     " tipo sconosciuto): nulla di esse è stato inviato al server.";
    if (!found.keptAside.empty()) {
        message += " Il file è stato conservato com'era in \"" + found.keptAside + "\". ";
        message += found.pending.empty() ? std::string("Non c'erano modifiche integre in attesa.")
                   : found.pending.size() == 1
                       ? std::string("Viene inviata l'unica modifica integra in attesa.")
                       : "Vengono inviate le " + std::to_string(found.pending.size()) + " modifiche integre in attesa.";
    }
    if (!found.problem.empty()) message += " " + found.problem;
    messages_.push_back(message);
}

// The snapshot read as the data file is, then what changed on the server
// since its position. False, the table emptied, when it does not belong to
// this register, is older than the deletions kept, or is damaged.
bool SharedRegister::startFromSnapshot(const RegisterMark& now)
{
    // Asked once the snapshot names its register and position, so that the
    // changes are read in the same bulk load as its rows.
    auto ask = [&](const RegisterMark& kept) -> std::optional<ChangesSince> {
        if (kept.identity != now.identity || kept.schema != now.schema || kept.position < now.prunedUpTo
            || kept.position > now.position)
            return std::nullopt;
        const auto changed = conn_.changedSince(kept.position);
        const auto deleted = changed ? conn_.deletedSince(kept.position) : std::nullopt;
        // So many changes are read faster with the rest, in one go.
        if (!deleted || changed->size() > 100000) return std::nullopt;
        ChangesSince changes;
        if (!changed->empty()) {
            auto fetched = conn_.fetch(*changed);
            if (!fetched) return std::nullopt;
            changes.rows = std::move(*fetched);
        }
        changes.leftOut = *changed;
        changes.leftOut.insert(changes.leftOut.end(), deleted->begin(), deleted->end());
        return changes;
    };
    std::vector<std::int64_t> ids, versions;
    std::vector<OriginalText> texts;
    if (!ReadSnapshot(SnapshotPath(programDir_), table_, ids, versions, texts, ask)) return false;
    loadRefs(ids, versions);
    originals_.clear();
    for (const OriginalText& text : texts) originals_.add(text);
    table_.setOriginalTexts(&originals_);
    return true;
}

bool SharedRegister::keepSnapshot()
{
    if (!mark_ || sending_ || !queue_.empty() || !madeOffline_.empty() || hasRemoteChanges() || !table_.isOpen()
        || table_.state() != platform::TableState::Browse)
        return false;
    std::vector<std::int64_t> ids(refs_.size()), versions(refs_.size());
    for (std::size_t row = 0; row < refs_.size(); ++row) {
        ids[row] = refs_[row].id;
        versions[row] = refs_[row].version;
    }
    return WriteSnapshot(SnapshotPath(programDir_), table_, ids, versions, originals_.all(), *mark_);
}

void SharedRegister::loadRefs(const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& versions)
{
    refs_.assign(ids.size(), Ref{});
    for (std::size_t i = 0; i < ids.size(); ++i) refs_[i] = {ids[i], versions[i]};
    madeOffline_.clear();
    byId_.clear();
    indexBuilt_ = false;
}

bool SharedRegister::copyInDataFile(const std::string& path)
{
    MemTable file(scad::scheduleFields());
    scad::setUpScheduleTable(file);
    file.open();
    if (const platform::FileResult<void> read = LoadDataFile(file, path); !read.ok()) {
        error_ = "Il file \"" + path + "\" non è stato copiato nel registro sul server: " + read.error().message;
        return false;
    }
    if (!conn_.copyIn(file, changedBy_)) {
        error_ = "Il file \"" + path + "\" non è stato copiato nel registro sul server: " + conn_.lastError();
        return false;
    }
    applying_ = true;
    table_.close();
    table_.open();
    // The snapshot of this run holds the copied rows: its position after them.
    if (mark_) mark_ = conn_.registerMark();
    std::vector<std::int64_t> ids, versions;
    const bool ok = conn_.loadInto(table_, ids, versions);
    applying_ = false;
    loadRefs(ids, versions);
    keepLoadedOriginals();
    if (!ok) error_ = conn_.lastError();
    return ok;
}

void SharedRegister::work()
{
    if (onWork) onWork();
}

std::vector<std::string> SharedRegister::takeMessages()
{
    std::vector<std::string> out;
    out.swap(messages_);
    return out;
}

std::string SharedRegister::describe(const EntryValues& v) const
{
    std::string due = "(senza data)";
    if (!(v.nulls & (1u << scad::kDScadenza))) due = platform::formatDate(std::stoi(v.fields[scad::kDScadenza]));
    return "la scadenza del " + due + " \"" + platform::cp1252ToUtf8(v.fields[scad::kDescrizione]) + "\"";
}

void SharedRegister::tableChanged(const platform::Change& change)
{
    if (applying_ || !table_.isOpen()) return;
    switch (change.kind) {
    case platform::ChangeKind::RowInserted: {
        Change c;
        c.kind = ChangeKind::Insert;
        c.values = valuesOfRow(table_, change.row);
        submit(std::move(c), change.row);
        break;
    }
    case platform::ChangeKind::StateChanged:
        if (table_.state() == platform::TableState::Edit && change.row != platform::kNoRow) {
            editedRow_ = change.row;
            beforeEdit_ = valuesOfRow(table_, change.row);
        }
        break;
    case platform::ChangeKind::RowChanged: {
        const EntryValues values = valuesOfRow(table_, change.row);
        Change c;
        c.kind = ChangeKind::Update;
        c.fields = fieldsChangedByUser(change.row, values);
        if (c.fields == 0) break;  // posted as it was: nothing to tell the server
        for (int f = 0; f < scad::kFieldCount; ++f)
            if (c.fields & (1u << f)) originals_.forget(change.row, f);
        c.values = values;
        submit(std::move(c), change.row);
        break;
    }
    case platform::ChangeKind::RowDeleted: {
        originals_.forgetRow(change.row);
        Change c;
        c.kind = ChangeKind::Delete;
        submit(std::move(c), change.row);
        break;
    }
    case platform::ChangeKind::Reset:
        reconcileAfterReset();
        break;
    default:
        break;
    }
}

// Rows deleted while the table told nobody (a group deleted at once), and
// rows added so: found by which rows the table still holds.
void SharedRegister::reconcileAfterReset()
{
    for (RowId row = 0; row < refs_.size(); ++row) {
        const bool known = refs_[row].id != 0 || madeOffline_.count(row);
        if (known && !table_.rowExists(row)) {
            Change c;
            c.kind = ChangeKind::Delete;
            submit(std::move(c), row);
        }
    }
    for (std::size_t p = 0; p < table_.recordCount(); ++p) {
        const RowId row = table_.rowAt(p);
        if (row < refs_.size() && (refs_[row].id != 0 || madeOffline_.count(row))) continue;
        Change c;
        c.kind = ChangeKind::Insert;
        c.values = valuesOfRow(table_, row);
        submit(std::move(c), row);
    }
}

void SharedRegister::submit(Change c, RowId row)
{
    c.op = newOperationKey();
    Ref& r = ref(row);
    c.id = r.id;
    c.baseVersion = r.version;
    if (c.kind != ChangeKind::Insert && c.id == 0) {
        const auto made = madeOffline_.find(row);
        if (made == madeOffline_.end()) return;  // a row the server never had
        c.createdBy = made->second;
    }
    // What the table now holds, as the server will hold it once this is sent.
    switch (c.kind) {
    case ChangeKind::Insert:
        r = {0, 1};
        madeOffline_[row] = c.op;
        break;
    case ChangeKind::Update:
        r.version = c.baseVersion + 1;
        break;
    case ChangeKind::Delete:
        if (r.id && indexBuilt_) byId_.erase(r.id);
        r = {};
        madeOffline_.erase(row);
        break;
    }
    if (!journal_.append(c))
        messages_.push_back("Non è stato possibile scrivere il giornale locale delle modifiche (\"" + journal_.path()
                            + "\"): la modifica viene inviata al server senza copia locale.");
    queue_.push_back(std::move(c));
    flush();
    if (hasMessages() || !connected_) work();
}

void SharedRegister::flush()
{
    while (connected_ && !queue_.empty()) {
        const Change& c = queue_.front();
        CommitResult result;
        if (!commitFront(result)) return;
        if (result.outcome == Outcome::ConnectionLost) {
            goOffline();
            return;
        }
        switch (result.outcome) {
        case Outcome::Done:
            if (c.kind == ChangeKind::Insert) {
                for (auto it = madeOffline_.begin(); it != madeOffline_.end(); ++it) {
                    if (it->second != c.op) continue;
                    Ref& r = ref(it->first);
                    r.id = result.id;
                    r.version = result.version ? result.version : 1;
                    if (indexBuilt_) byId_[result.id] = it->first;
                    madeOffline_.erase(it);
                    break;
                }
            }
            break;
        case Outcome::Gone:
            break;
        case Outcome::Conflict: {
            const std::string what = c.kind == ChangeKind::Delete ? "La cancellazione di " : "La modifica di ";
            const EntryValues& shown = c.kind == ChangeKind::Delete ? EntryValues{} : c.values;
            std::string message = what + (c.kind == ChangeKind::Delete ? std::string("una scadenza") : describe(shown))
                                  + " non è stata registrata: nel frattempo un'altra postazione l'ha "
                                  + (result.rowExists ? "modificata" : "cancellata") + ".";
            if (result.rowExists) message += " La scadenza è mostrata com'è ora nel registro.";
            messages_.push_back(message);
            if (result.rowExists) {
                refetch_.insert(result.id);
                gone_.erase(result.id);
            } else {
                gone_.insert(result.id);
            }
            break;
        }
        case Outcome::Failed:
            messages_.push_back("Il server ha rifiutato la modifica di "
                                + (c.kind == ChangeKind::Delete ? std::string("una scadenza") : describe(c.values))
                                + ": " + result.message);
            if (c.id) refetch_.insert(c.id);
            if (c.kind == ChangeKind::Insert) forgetRefusedInsert(c.op);
            break;
        case Outcome::ConnectionLost:
            break;
        }
        journal_.markDone(c.op);
        queue_.pop_front();
    }
}

// The answer for the change at the front of the queue: at once, or, when
// sending in the background, once the thread that waits for the server has
// it. False while it is awaited: the window goes on meanwhile.
bool SharedRegister::commitFront(CommitResult& result)
{
    if (wake_[0] < 0) {
        result = conn_.commit(queue_.front(), changedBy_);
        return true;
    }
    if (!sending_) {
        sending_ = std::make_unique<Sending>();
        sending_->socket = conn_.socket();
        sending_->since = std::chrono::steady_clock::now();
        sending_->thread = std::thread([this, s = sending_.get(), change = queue_.front()] {
            s->result = conn_.commit(change, changedBy_);
            s->done = true;
            const char byte = 1;
            [[maybe_unused]] const ssize_t told = ::write(wake_[1], &byte, 1);
        });
        work();  // the loop keeps an eye on how long the answer takes
        return false;
    }
    if (!sending_->done) return false;
    sending_->thread.join();
    result = sending_->result;
    sending_.reset();
    return true;
}

int SharedRegister::sendInBackground()
{
    if (wake_[0] < 0 && ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    return wake_[0];
}

void SharedRegister::checkSending()
{
    if (!sending_) return;
    char bytes[64];
    while (::read(wake_[0], bytes, sizeof bytes) > 0) {}
    if (!sending_->done) {
        // A server that does not answer is as one that is away: the
        // connection is cut, the thread's call ends, the change waits in
        // the journal.
        if (!sending_->abandoned && std::chrono::steady_clock::now() - sending_->since > kPatience) {
            sending_->abandoned = true;
            ::shutdown(sending_->socket, SHUT_RDWR);
        }
        return;
    }
    flush();
    if (hasMessages() || !connected_) work();
}

void SharedRegister::stopSending()
{
    if (!sending_) return;
    if (!sending_->done) ::shutdown(sending_->socket, SHUT_RDWR);
    sending_->thread.join();
    sending_.reset();
}

void SharedRegister::goOffline()
{
    if (!connected_) return;
    stopSending();
    connected_ = false;
    conn_.close();
    work();
}

void SharedRegister::readNotices()
{
    checkSending();
    // The connection is the sending thread's until it has its answer.
    if (!connected_ || sending_) return;
    std::vector<Notice> notices;
    if (!conn_.takeNotices(notices)) {
        goOffline();
        return;
    }
    for (const Notice& n : notices) {
        if (n.kind == 'U') {
            refetch_.insert(n.id);
            gone_.erase(n.id);
        } else if (n.kind == 'D') {
            gone_.insert(n.id);
            refetch_.erase(n.id);
        } else {
            resync_ = true;
        }
    }
    if (!notices.empty()) work();
}

void SharedRegister::ensureIndex()
{
    if (indexBuilt_) return;
    byId_.reserve(refs_.size() + 1024);
    for (RowId row = 0; row < refs_.size(); ++row)
        if (refs_[row].id && table_.rowExists(row)) byId_[refs_[row].id] = row;
    indexBuilt_ = true;
}

void SharedRegister::resync()
{
    const auto server = [this] {
        const Patience patience(conn_.socket());
        return conn_.versions();
    }();
    if (!server) {
        goOffline();
        return;
    }
    ensureIndex();
    std::set<std::int64_t> there;
    for (const auto& [id, version] : *server) {
        there.insert(id);
        const auto it = byId_.find(id);
        if (it == byId_.end() || refs_[it->second].version != version) refetch_.insert(id);
    }
    for (const auto& [id, row] : byId_)
        if (!there.count(id)) gone_.insert(id);
    resync_ = false;
}

bool SharedRegister::applyRemoteChanges()
{
    if (!connected_ || !hasRemoteChanges()) return false;
    if (sending_) return true;
    // The row in the entry dialog stays as the user sees it.
    if (table_.state() != platform::TableState::Browse) return true;
    if (resync_) resync();
    if (!connected_) return false;
    ensureIndex();
    std::vector<std::int64_t> ids(refetch_.begin(), refetch_.end());
    refetch_.clear();
    std::vector<ServerRow> rows;
    if (!ids.empty()) {
        auto fetched = [&] {
            const Patience patience(conn_.socket());
            return conn_.fetch(ids);
        }();
        if (!fetched) {
            refetch_.insert(ids.begin(), ids.end());
            goOffline();
            return false;
        }
        rows = std::move(*fetched);
    }
    // Rows asked for and no longer there went meanwhile.
    std::set<std::int64_t> found;
    for (const ServerRow& r : rows) found.insert(r.id);
    for (std::int64_t id : ids)
        if (!found.count(id)) gone_.insert(id);

    const platform::Bookmark mark = table_.bookmark();
    applying_ = true;
    try {
        for (const ServerRow& r : rows) applyRow(r);
        for (std::int64_t id : gone_) removeRow(id);
        dropRefusedRows();
    } catch (const platform::Error&) {
    }
    gone_.clear();
    refused_.clear();
    applying_ = false;
    if (mark && table_.bookmarkValid(mark)) table_.gotoBookmark(mark);
    return false;
}

void SharedRegister::applyRow(const ServerRow& r)
{
    const auto it = byId_.find(r.id);
    if (it != byId_.end()) {
        Ref& known = ref(it->second);
        if (known.version == r.version && valuesOfRow(table_, it->second) == r.values) {
            originals_.replaceRow(it->second, r.originals);
            return;
        }
        table_.moveToRow(it->second);
        table_.edit();
        setPendingValues(table_, r.values);
        table_.post();
        known.version = r.version;
        originals_.replaceRow(it->second, r.originals);
        return;
    }
    table_.append();
    setPendingValues(table_, r.values);
    table_.post();
    const RowId row = table_.currentRow();
    ref(row) = {r.id, r.version};
    byId_[r.id] = row;
    originals_.replaceRow(row, r.originals);
}

void SharedRegister::removeRow(std::int64_t id)
{
    const auto it = byId_.find(id);
    if (it == byId_.end()) return;
    const RowId row = it->second;
    byId_.erase(it);
    originals_.forgetRow(row);
    if (row < refs_.size()) refs_[row] = {};
    if (!table_.rowExists(row)) return;
    table_.moveToRow(row);
    table_.deleteCurrent();
}

// The row of an insert the server refused was the table's only: it leaves
// the table (and so the sums) once the table is not being edited; changes
// made to it meanwhile are not sent, since the server never had it.
void SharedRegister::forgetRefusedInsert(const std::string& op)
{
    for (auto it = madeOffline_.begin(); it != madeOffline_.end(); ++it) {
        if (it->second != op) continue;
        refused_.insert(it->first);
        ref(it->first) = {};
        madeOffline_.erase(it);
        return;
    }
}

void SharedRegister::dropRefusedRows()
{
    for (const RowId row : refused_) {
        if (!table_.rowExists(row)) continue;
        table_.moveToRow(row);
        table_.deleteCurrent();
    }
}

bool SharedRegister::beginReconnect()
{
    if (connected_) return true;
    return conn_.beginOpen(conninfo_);
}

Connection::Progress SharedRegister::pollReconnect()
{
    if (connected_) return Connection::Progress::Ready;
    const Connection::Progress p = conn_.pollOpen();
    if (p != Connection::Progress::Ready) return p;
    const bool listening = [this] {
        const Patience patience(conn_.socket());
        return conn_.listen();
    }();
    if (!listening) {
        conn_.close();
        return Connection::Progress::Failed;
    }
    connected_ = true;
    flush();
    if (!connected_) return Connection::Progress::Failed;
    // Notifications sent while away were lost: compare everything.
    resync_ = true;
    work();
    return Connection::Progress::Ready;
}

std::string SharedRegister::keepBackup()
{
    keepSnapshot();
    const std::string folder = RecoveryFolder();
    if (folder.empty() || !table_.isOpen()) return {};
    const std::string temp = folder + "Scaddata-condiviso-" + ProgramDirTag(programDir_) + ".tmp";
    if (const auto saved = SaveDataFile(table_, temp); !saved.ok()) return RegisterBackupFailureMessage(saved.error().message);
    std::string failure;
    try {
        KeepRegisterBackup(temp, programDir_);
    } catch (const platform::Error& e) {
        failure = RegisterBackupFailureMessage(e.what());
    }
    ::unlink(temp.c_str());
    return failure;
}

std::string ExportSharedRegister(const std::string& programDir, const std::string& path, std::string* notice)
{
    if (notice) notice->clear();
    std::string refused;
    const std::optional<std::string> conninfo = ReadSharedRegisterSettings(programDir, refused);
    if (!refused.empty()) return refused;
    if (!conninfo) return "Manca il file \"" + programDir + SharedRegisterFileName + "\": il registro non è su un server.";
    Connection conn;
    if (!conn.open(*conninfo)) return std::string(kNotConnected) + ": " + conn.lastError();
    // A copy reads, and nothing more: not even the tables are made.
    if (!conn.prepareSchema(false)) return conn.lastError();
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    std::vector<std::int64_t> ids, versions;
    if (!conn.loadInto(table, ids, versions)) return conn.lastError();
    if (const auto saved = SaveDataFile(table, path); !saved.ok()) return saved.error().message;
    if (notice) *notice = replacedCharactersNotice(conn.replacedCharacters());
    return {};
}

} // namespace pg

namespace pg {

std::string ExportSharedRegisterOfProgram(const std::string& path, std::string* notice)
{
    return ExportSharedRegister(RegisterFolder(ExecutableFolder()), path, notice);
}

} // namespace pg
