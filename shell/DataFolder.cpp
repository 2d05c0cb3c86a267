/*
 * Fills the data folder at start-up and mounts the item store, on two threads that run side by
 * side. PrepareDataFolder makes the folders and then copies each missing default file out of the
 * program's resources. CDataFolderStart runs that and the mount, and Finish joins both before it
 * hands out the mount's result.
 */
#include "shell/DataFolder.h"

#include <QFile>
#include <filesystem>

#include "base/StartupMarks.h"
#include "platform/Paths.h"
#include "update/ItemVolume.h"

namespace vantrel {

namespace {

// Default files: the resource and its path in the data folder. A resource
// that the program does not carry is skipped.
struct CDefaultFile {
    const char* resource;
    const char16_t* path;
};

constexpr CDefaultFile kDefaultFiles[] = {
    {":/defaults/feedlist.lst", u"/feedlist.lst"},
    {":/defaults/Frame/qy2.gif", u"/Frame/qy2.gif"},
    {":/defaults/Frame/qy.gif", u"/Frame/qy.gif"},
    {":/defaults/Frame/logo2.html", u"/Frame/logo2.html"},
    {":/defaults/Frame/logo.html", u"/Frame/logo.html"},
    {":/defaults/opml.opml", u"/opml.opml"},
};

constexpr const char16_t* kFolders[] = {u"/LocalFeeds", u"/Frame", u"/OfflinePages"};

}  // namespace

bool ExtractResourceFile(const std::u16string& path, const QString& resource) {
    std::error_code ec;
    const std::filesystem::path target = ToPath(path);
    // Only a path that certainly holds nothing is written; one that cannot
    // be looked at counts as taken.
    if (std::filesystem::symlink_status(target, ec).type() !=
        std::filesystem::file_type::not_found) {
        return false;
    }
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    return WriteFileAtomic(target, std::string_view(bytes.constData(), bytes.size()));
}

void PrepareDataFolder() {
    const std::u16string& folder = AppFolder();
    // The folders come first, because some default files go into Frame. A folder that exists
    // already is no error.
    for (const char16_t* name : kFolders) {
        std::error_code ec;
        std::filesystem::create_directory(ToPath(folder + name), ec);
    }
    for (const CDefaultFile& file : kDefaultFiles) {
        ExtractResourceFile(folder + file.path, QString::fromLatin1(file.resource));
    }
}

bool MountItemStore() {
    return MountVolume(ItemVolumePath());
}

CDataFolderStart::CDataFolderStart()
    : prepare([] {
          PrepareDataFolder();
          StartupMark("data folder prepared");
      }),
      mount([this] {
          // Written on the mount thread without a lock; Finish reads it only after joining that
          // thread.
          mounted = MountItemStore();
          StartupMark("item store mounted");
      }) {}

CDataFolderStart::~CDataFolderStart() {
    Finish();
}

bool CDataFolderStart::Finish() {
    // A joined thread is no longer joinable, so Finish may be called again, as the destructor
    // does.
    if (prepare.joinable()) {
        prepare.join();
    }
    if (mount.joinable()) {
        mount.join();
    }
    return mounted;
}

}  // namespace vantrel
