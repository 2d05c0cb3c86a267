#pragma once
// The program's own file chooser: a full-screen list of the folders and the
// matching files of one folder, in which the user walks the folder tree and
// picks one file. Folders are listed first, each with the text "目录" in the
// size column; then the files whose extension occurs in the filter text.
// Hidden entries (names starting with '.') are not listed.
//
// The caller creates a chooser for one use, runs it with ChooseFile and
// reads ResultPath() afterwards. Paths use '/' and a folder always ends
// with '/'; the root "/" has no ".." row.
#include <QLabel>
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/CShellDialog.h"

namespace vantrel {

// Control numbers of the chooser (object names "1005", "1044").
enum FileChooserControl : int {
    IDC_FILE_LIST = 1005,
    IDC_FOLDER_LABEL = 1044,
};

class CFileChooser : public CShellDialog {
    Q_OBJECT
public:
    // Room of the texts, in UTF-16 code units, including a terminator: a
    // folder or a result that would not fit is refused with a message.
    static constexpr size_t kFolderRoom = 260;
    static constexpr size_t kResultRoom = 10000;

    // owner: the window the dialog belongs to (null: the active window).
    // Starts at the root "/" with empty texts.
    explicit CFileChooser(QWidget* owner = nullptr);

    // Sets the filter (folded to lower case, at most kFolderRoom - 1 units)
    // and the current folder (a folder ending with '/'), and fills the list.
    // ChooseFile calls it; tests call it to drive a dialog shown with open().
    void Start(std::u16string_view filter, const std::u16string& folder);

    // The chosen file's full path once the dialog ended with 1.
    const std::u16string& ResultPath() const { return resultPath; }
    const std::u16string& CurrentFolder() const { return currentFolder; }
    const std::u16string& Filter() const { return filter; }
    QTreeWidget* List() const { return list; }

    // The extension of a file name: the text after its last '.', empty when
    // the name has no '.' or only a leading one.
    static std::u16string Extension(std::u16string_view name);
    // True when the name's extension, in lower case, is not empty and occurs
    // anywhere in lowerFilter (".opml" lists "a.OPML", "a.op" and "b.ml").
    static bool MatchesFilter(std::u16string_view name, std::u16string_view lowerFilter);
    // "512B" up to 1,024 bytes, "1.0KB" up to 1,048,576, then "1.0MB".
    static QString SizeText(uint64_t bytes);

protected:
    // 40134 and 1 choose the selected file; 40231 ends with 0; 2 (the back
    // key) does nothing.
    void OnCommand(int command) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Closing the window cancels: result 0.
    void reject() override;

private:
    enum class RowKind { Up, Folder, File };
    static RowKind Kind(const QTreeWidgetItem* row);

    void Fill();
    void Activate(QTreeWidgetItem* row);
    bool HandleListKey(int key);
    void LayOutColumns();
    void RefusePathTooLong();

    std::u16string resultPath;
    std::u16string currentFolder = u"/";
    std::u16string filter;
    QTreeWidget* list = nullptr;
    QLabel* folderLabel = nullptr;
    bool secondTap = false;  // a double tap's second click, which does not act again
};

// Runs chooser modally over owner with filter; folder is the start folder
// and, on return, the folder the user ended in. A start folder that is not
// an existing absolute folder, or does not fit, becomes "/". Returns 1 when
// a file was chosen (its path in chooser.ResultPath()), 0 when cancelled.
int ChooseFile(CFileChooser& chooser, QWidget* owner, std::u16string_view filter,
               std::u16string& folder);

}  // namespace vantrel
