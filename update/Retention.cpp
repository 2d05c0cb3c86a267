#include "update/Retention.h"

#include <filesystem>

#include "base/Messages.h"
#include "base/Strings.h"
#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Paths.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"

namespace vantrel {

namespace {

// File times count 100 ns steps.
constexpr int64_t kFileTimeDay = 24LL * 3600 * 10000000;

// SQLite's auto_vacuum mode for incremental vacuum.
constexpr int64_t kIncrementalVacuum = 2;

// Gives the pages a prune freed back to the file system: they leave the
// database file, and the log is folded back so the file shrinks now.
void GiveSpaceBack() {
    CSqliteDb db;
    if (ConnectVolume(db) && db.QueryInt("PRAGMA auto_vacuum", 0) == kIncrementalVacuum) {
        db.Exec("PRAGMA incremental_vacuum");
        db.Exec("PRAGMA wal_checkpoint(PASSIVE)");
    }
}

}  // namespace

VacuumSwitch EnsureIncrementalVacuum() {
    CSqliteDb db;
    if (!ConnectVolume(db)) {
        return VacuumSwitch::Failed;
    }
    if (db.QueryInt("PRAGMA auto_vacuum", -1) == kIncrementalVacuum) {
        return VacuumSwitch::Done;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = ToPath(MountedVolumePath());
    const auto size = fs::file_size(file, ec);
    const auto room = fs::space(file.parent_path(), ec);
    if (ec || room.available / 2 < size) {
        return VacuumSwitch::NoRoom;
    }
    // The mode takes effect with the VACUUM that rebuilds the file; one
    // that fails leaves the file, and so the mode, as they were.
    if (db.Exec("PRAGMA auto_vacuum = INCREMENTAL") != SQLITE_OK) {
        return VacuumSwitch::Failed;
    }
    const int rc = db.Exec("VACUUM");
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xFF;
        return primary == SQLITE_FULL || primary == SQLITE_IOERR ? VacuumSwitch::NoRoom
                                                                 : VacuumSwitch::Failed;
    }
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return db.QueryInt("PRAGMA auto_vacuum", -1) == kIncrementalVacuum ? VacuumSwitch::Done
                                                                       : VacuumSwitch::Failed;
}

int64_t ApplyRetention(const std::u16string& storeName, const CRetention& rule, int64_t nowFileTime,
                       CNotifyWindow* window) {
    if (rule.KeepsAll()) {
        return 0;
    }
    if (EnsureIncrementalVacuum() == VacuumSwitch::NoRoom && window) {
        window->SendStatusText(LoadString(IDS_VACUUM_NO_ROOM));
    }
    CItemStore store;
    if (!store.Open(storeName, nullptr)) {
        return -1;
    }
    const int64_t olderThan =
        rule.keepDays > 0 ? nowFileTime - static_cast<int64_t>(rule.keepDays) * kFileTimeDay : 0;
    const int64_t pruned =
        store.Prune(olderThan, rule.keepItems > 0 ? static_cast<uint32_t>(rule.keepItems) : 0);
    store.Close();
    if (pruned > 0) {
        GiveSpaceBack();
    }
    return pruned;
}

}  // namespace vantrel
