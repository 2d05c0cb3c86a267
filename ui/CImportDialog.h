#pragma once
// The OPML import dialog: the categories and feeds of one OPML file as a
// tree with check boxes; OK adds every ticked feed to the catalogue under a
// category of the same name and saves the feed list.
#include <QIcon>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/COpmlReader.h"
#include "ui/CCheckTree.h"
#include "ui/CShellDialog.h"

namespace vantrel {

// The tree's control number (object name "1000").
enum ImportDialogControl : int {
    IDC_IMPORT_TREE = 1000,
};

class CImportDialog : public CShellDialog {
    Q_OBJECT
public:
    // Reads the file at path; a file that cannot be read or is no XML shows
    // message 40012 (through the host) and leaves the tree empty. Each
    // category with feeds is a node holding its feeds in document order,
    // expanded; nothing is ticked. catalogue must outlive the dialog.
    CImportDialog(const std::u16string& path, CCatalogue& catalogue, QWidget* owner = nullptr);

    CCheckTree* Tree() const { return tree; }
    const COpmlReader& Reader() const { return reader; }

    // Icons of the category and feed nodes at the given side in pixels.
    static QIcon CategoryIcon(int side);
    static QIcon FeedIcon(int side);

protected:
    // 1: the import, then the dialog ends with 1. 2 (cancel, the back key):
    // ends with 2 and changes nothing.
    void OnCommand(int command) override;
    void showEvent(QShowEvent* event) override;
    // Up and Down that reach the dialog select the previous or next sibling.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillTree();
    void SetIconSide(int side);
    void Import();

    CCatalogue& catalogue;
    COpmlReader reader;
    CCheckTree* tree;
    bool iconsChosen = false;

public:
    // After an import: the feeds skipped because the catalogue held their
    // address already.
    size_t skipped = 0;
};

// Runs the import dialog on the OPML file at path, modally over owner.
// Returns 1 after an import, 2 when cancelled; *skipped (when given) is set
// to the number of feeds skipped as already in the catalogue.
int RunImportDialog(QWidget* owner, const std::u16string& path, CCatalogue& catalogue,
                    size_t* skipped = nullptr);

}  // namespace vantrel
