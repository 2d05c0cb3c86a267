#pragma once
// The data folder's folders and default files, made at start-up.
#include <QString>
#include <string>
#include <thread>

namespace vantrel {

// Writes the bytes of resource (a Qt resource path, ":/...") to path, only
// when nothing exists at path yet: an existing file, even an empty or
// unreadable one, is never replaced. The bytes go through a temporary file
// and a rename, so a crash leaves no half-written default behind. False
// when the resource is missing, something exists at path, or the write
// failed (the file then stays missing).
bool ExtractResourceFile(const std::u16string& path, const QString& resource);

// Creates the folders LocalFeeds, Frame and OfflinePages in the data folder
// and writes each default file that is missing: feedlist.lst, the logo
// images and pages in Frame, and the built-in OPML directory opml.opml.
// Failures are ignored; the parts that use a folder or file report them.
void PrepareDataFolder();

// Mounts the item store's volume, RSSBASE.dbs in the data folder. False
// when it cannot be mounted.
bool MountItemStore();

// PrepareDataFolder and MountItemStore, each on a thread of its own, from
// construction: on a first start they are a score of synchronised writes,
// which then overlap each other and the window's own start. The program
// starts them as soon as it knows it is the only one running, before its
// application object; a window made without them starts its own.
class CDataFolderStart {
public:
    CDataFolderStart();
    ~CDataFolderStart();  // waits for both
    CDataFolderStart(const CDataFolderStart&) = delete;
    CDataFolderStart& operator=(const CDataFolderStart&) = delete;

    // Waits for both; true when the item store was mounted.
    bool Finish();

private:
    bool mounted = false;
    std::thread prepare;
    std::thread mount;
};

}  // namespace vantrel
