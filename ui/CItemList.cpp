/*
 * Lists news items in rows, painted from records kept in memory, and lets the user open, mark,
 * keep and remove them. Rows come from a store by name (FillFromStore) or from the caller together
 * with a callback (FillFromItems); Refill repeats whichever was used last. CItemModel owns the
 * records, CItemListView passes keys and double clicks to CItemList, and the delegate passes
 * painting to DrawRow. The selected row's title runs as a marquee, moved by a timer. Commands on
 * the selected item change the row and its store, then tell the host.
 */
#include "ui/CItemList.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "base/Strings.h"
#include "platform/Host.h"
#include "ui/BackgroundPicture.h"
#include "ui/Controls.h"
#include "ui/Icons.h"
#include "ui/Touch.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ShownDate.h"
#include "update/StoreTriage.h"

namespace vantrel {

namespace {

constexpr int kMarqueePeriodMs = 300;
// Negative offsets push the title to the right: the timer takes it from -20 through -10 to 0,
// where it touches the left edge, and then out to the left.
constexpr int kMarqueeStart = -20;  // a new selection starts 20 pixels in
constexpr int kMarqueeStep = 10;
constexpr int kMinTitleChars = 10;
constexpr int kMaxTitleChars = 259;
constexpr int kWideList = 400;  // wider lists indent titles by 40 pixels, others by 20
const QColor kDateColour(132, 132, 132);

bool EndsTitle(QChar c) {
    return c == QChar(0) || c == u'\t' || c == u'\n' || c == u'\r';
}

// The title up to its first NUL, TAB, LF or CR.
QString FirstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (EndsTitle(text[i])) {
            return text.left(i);
        }
    }
    return text;
}

// Count of characters to keep so that a cut never splits a surrogate pair.
qsizetype KeepWhole(const QString& text, qsizetype count) {
    // A high surrogate as the last kept character would lose its partner, so one character fewer
    // is kept; a cut at 10 may thus leave 9.
    if (count > 0 && count < text.size() && text[count - 1].isHighSurrogate()) {
        return count - 1;
    }
    return count;
}

// Items shown as they are are addressed by row: their positions in the list.
void NumberRows(std::vector<CNewsItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].recordIndex = static_cast<uint32_t>(i);
    }
}

}  // namespace

// A known time gives the short form relative to now; without one, or when ShortDate returns
// nothing, the item's own date text is shown as it stands.
QString RowDate(const CNewsItem& item, int64_t nowFileTime) {
    if (item.pubTime > 0) {
        const std::u16string shown = ShortDate(item.pubTime, nowFileTime);
        if (!shown.empty()) {
            return QString::fromStdU16String(shown);
        }
    }
    return QString::fromStdU16String(item.pubDate);
}

// Returns the first line of text, shortened with two dots when it is too wide. A title of 300
// characters is first cut to 257, so that with the dots it has 259. The width is no strict limit:
// about 10 characters stay even where they do not fit, also for a zero or negative width.
QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    static const QString kDots = QStringLiteral("..");
    const int dots = metrics.horizontalAdvance(kDots);
    QString line = FirstLine(text);
    // Room for the dots within the 259 characters of a title.
    const qsizetype limit = kMaxTitleChars - kDots.size();
    bool cut = false;
    if (line.size() > limit) {
        line = line.left(KeepWhole(line, limit));
        cut = true;
    }
    // Characters are copied while the text so far and the dots fit; the
    // first 10 always are. Widths grow with the count, so the longest text
    // that fits is found by halving.
    const qsizetype whole = line.size();
    if (whole <= kMinTitleChars || metrics.horizontalAdvance(line) + dots <= width) {
        return cut ? line + kDots : line;
    }
    qsizetype low = kMinTitleChars;  // fits (or is always kept)
    qsizetype high = whole;          // does not fit
    // With 50 characters the first probe is 30; if that fits the next is 40, otherwise 20. The
    // loop ends with low and high adjacent, low being the longest text that fits.
    while (high - low > 1) {
        qsizetype middle = (low + high) / 2;
        if (metrics.horizontalAdvance(line.left(middle)) + dots <= width) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return line.left(KeepWhole(line, low)) + kDots;
}

// The rows: one item record each, in store order (newest first).
class CItemModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const CNewsItem& item = rows[static_cast<size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return QString::fromStdU16String(item.title);
            case Qt::ToolTipRole:
                return QString::fromStdU16String(item.pubDate);
            default:
                return {};
        }
    }
    // Replaces all records at once. Pointers got from Row are dead afterwards and the view drops
    // its selection, so callers copy what they need first and select again.
    void Reset(std::vector<CNewsItem> items) {
        beginResetModel();
        rows = std::move(items);
        endResetModel();
    }

    // Open to CItemList, which changes read states in place; such a change sends no model signal,
    // so the caller has to repaint the row.
    std::vector<CNewsItem> rows;
};

// Draws each visible row through the list, straight from its record.
class CItemRowDelegate : public QStyledItemDelegate {
public:
    CItemRowDelegate(CItemList& list, QObject* parent) : QStyledItemDelegate(parent), list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // DrawRow changes font and pen, while the view goes on using the same painter for the next
        // row.
        painter->save();
        list.DrawRow(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), list.RowHeight()};
    }

private:
    CItemList& list;
};

// The list control: the striped background behind the rows, the list's own
// keys first, and a double click that opens the item.
class CItemListView : public QListView {
public:
    CItemListView(CItemList& list, QWidget* parent) : QListView(parent), list(list) {
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // Per-item scrolling makes the scroll bar's value a row number; ScrollBy and Refill depend
        // on that.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFrameShape(QFrame::NoFrame);
        setResizeMode(QListView::Adjust);
        setWordWrap(false);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (list.HandleKey(event->key())) {
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
    // The list scrolls by rows; a finger's scrolling is turned into rows.
    // The view's own handling of ScrollPrepare comes first: it is what puts
    // back the selection a finger's press made once the finger drags.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Scroll) {
            return ScrollByRows(*this, event, list.RowHeight());
        }
        const bool handled = QListView::viewportEvent(event);
        if (event->type() == QEvent::ScrollPrepare) {
            return ScrollByRows(*this, event, list.RowHeight());
        }
        return handled;
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton) {
            list.OpenSelectedItem();
        }
    }
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before the base class opens its own on the same
            // viewport; Qt allows one active painter per device.
            QPainter painter(viewport());
            const QPixmap& picture = list.Background();
            for (const QRect& r : event->region()) {
                painter.drawPixmap(r, picture, r);
            }
        }
        QListView::paintEvent(event);
    }

private:
    CItemList& list;
};

CItemList::CItemList(CItemListHost& host, QWidget* parent) : QWidget(parent), host(host) {
    setObjectName(QString::number(IDC_ITEM_LIST));
    model = new CItemModel(this);
    view = new CItemListView(*this, this);
    view->setModel(model);
    view->setItemDelegate(new CItemRowDelegate(*this, view));
    view->setGeometry(rect());
    EnableTouchScrolling(*view);
    setFocusProxy(view);
    // setModel creates the view's selection model, so this connection has to come after it. Each
    // change of the current row restarts the marquee.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current.row()); });

    normalFont = font();
    normalFont.setPixelSize(12);
    normalFont.setWeight(QFont::Normal);
    heavyFont = font();
    // Rounded to the nearest pixel: at 96 dpi, (864 + 36) / 72 gives 12.
    heavyFont.setPixelSize((9 * logicalDpiY() + 36) / 72);  // 9 points
    heavyFont.setWeight(QFont::Black);

    marqueeTimer = new QTimer(this);
    marqueeTimer->setInterval(kMarqueePeriodMs);
    connect(marqueeTimer, &QTimer::timeout, this, &CItemList::MarqueeStep);
}

CItemList::~CItemList() = default;

int CItemList::RowHeight() const {
    if (rowHeight == 0) {
        rowHeight = MeasuredRowHeight();
    }
    return rowHeight;
}

int CItemList::MeasuredRowHeight() const {
    QFontMetrics metrics(font());
    // Two text lines plus 3 pixels, title above and date below, or the touch height where that is
    // larger.
    return std::max(
        metrics.boundingRect(QRect(0, 0, 1000, 1000), 0, QStringLiteral("1\n1")).height() + 3,
        TouchRowHeight(*this));
}

// Measured again when the font changes, and the rows laid out anew.
void CItemList::MeasureRow() {
    rowHeight = MeasuredRowHeight();
    view->doItemsLayout();
}

void CItemList::FillFromStore(const CFeedEntry& entry) {
    setUpdatesEnabled(false);
    Clear();
    // The source is noted before reading, so that a store which gives nothing now can still be
    // tried again by Refill.
    listStore = entry.fileName;
    listSource = nullptr;
    std::vector<CNewsItem> items;
    CChannel channel;
    if (channel.ReadItems(entry.fileName, items) <= 0) {
        setUpdatesEnabled(true);
        emit Filled(0);
        return;  // nothing to show; the store has reported a failure
    }
    model->Reset(std::move(items));
    SelectAndScrollTo(0);
    host.ShowStatus(LoadString(IDS_FAVOURITES_HINT));
    setUpdatesEnabled(true);
    emit Filled(RowCount());
}

// Reads the rows again from the last source and keeps the user's place. The selected record is
// sought by its id, since rows may have shifted; if it is gone, the same position is taken,
// bounded by the end: old row 7 with 5 rows left gives row 4, and an empty list gives -1, which
// selects nothing. Unlike the two fill methods it emits no Filled signal.
void CItemList::Refill() {
    if (listStore.empty() && !listSource) {
        return;
    }
    const int oldRow = SelectedRow();
    const CNewsItem* selected = Row(oldRow);
    // Copied now, because selected points into rows that Reset replaces; 0 means there is no
    // record to look for.
    const int64_t recordId = selected ? selected->recordId : 0;
    const int top = TopRow();
    std::vector<CNewsItem> items;
    CChannel channel;
    const bool read =
        listStore.empty() ? listSource(items) : channel.ReadItems(listStore, items) > 0;
    if (!read) {
        items.clear();  // gone, or unreadable: no row may point into it
    }
    if (listStore.empty()) {
        NumberRows(items);
    }
    setUpdatesEnabled(false);
    model->Reset(std::move(items));
    int row = -1;
    for (int i = 0; recordId != 0 && i < RowCount(); ++i) {
        if (model->rows[static_cast<size_t>(i)].recordId == recordId) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        row = std::min(std::max(oldRow, 0), RowCount() - 1);
    }
    SelectRow(row);
    // The old top row is restored first; scrollTo then moves the list only if the selected row is
    // out of view.
    view->verticalScrollBar()->setValue(top);
    if (row >= 0) {
        view->scrollTo(model->index(row));
    }
    setUpdatesEnabled(true);
}

// Shows rows gathered by the caller; again must be able to gather them anew for Refill. With an
// empty again, Refill does nothing and the rows stay as they are.
void CItemList::FillFromItems(std::vector<CNewsItem> items, ItemSource again) {
    setUpdatesEnabled(false);
    Clear();
    listStore.clear();
    listSource = std::move(again);
    NumberRows(items);
    model->Reset(std::move(items));
    SelectAndScrollTo(0);
    setUpdatesEnabled(true);
    emit Filled(RowCount());
}

// A list filled from one store answers by that store's name even when it has no rows; a gathered
// list answers by the origin of its rows.
bool CItemList::Shows(const std::u16string& store) const {
    if (!listStore.empty()) {
        return listStore == store;
    }
    return std::any_of(model->rows.begin(), model->rows.end(),
                       [&](const CNewsItem& row) { return row.storeName == store; });
}

void CItemList::MarkRowsRead(const std::vector<std::u16string>& stores) {
    for (CNewsItem& row : model->rows) {
        if (row.readState == ReadState::Unread &&
            std::find(stores.begin(), stores.end(), row.storeName) != stores.end()) {
            row.readState = ReadState::Read;
        }
    }
    view->viewport()->update();
}

// The search starts below row and does not wrap: -1 starts it at the top, and starting from the
// last row gives -1.
int CItemList::NextUnreadRow(int row) const {
    for (int next = std::max(row + 1, 0); next < RowCount(); ++next) {
        if (model->rows[static_cast<size_t>(next)].readState == ReadState::Unread) {
            return next;
        }
    }
    return -1;
}

bool CItemList::RemoveSelectedFavourite() {
    const int row = SelectedRow();
    const CNewsItem* record = Row(row);
    // The favourite is removed from its store as the last of these tests, so the list changes only
    // once that has succeeded.
    if (!record || record->storeName != kFavouriteStore || !RemoveFavourite(record->recordId)) {
        return false;
    }
    std::vector<CNewsItem> rows = std::move(model->rows);
    rows.erase(rows.begin() + row);
    model->Reset(std::move(rows));
    // Removing row 4 of rows 0 to 4 selects row 3; removing the only row gives -1 and no
    // selection.
    SelectAndScrollTo(std::min(row, RowCount() - 1));
    host.ItemsChanged();
    return true;
}

// Empties the rows but keeps listStore and listSource, which the fill methods set themselves.
void CItemList::Clear() {
    if (!model->rows.empty()) {
        model->Reset({});
    }
}

int CItemList::RowCount() const {
    return model->rowCount({});
}

int CItemList::SelectedRow() const {
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

const CNewsItem* CItemList::Row(int row) const {
    if (row < 0 || row >= RowCount()) {
        return nullptr;
    }
    return &model->rows[static_cast<size_t>(row)];
}

int CItemList::TopRow() const {
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CItemList::RowsPerPage() const {
    // Counts whole rows only: 300 pixels at 44 per row make 6. The result is at least 1, so that
    // paging moves even in a very low window.
    return std::max(1, view->viewport()->height() / RowHeight());
}

// A selection set here does not scroll the list: the keys that move the
// selection by pages scroll (or not) themselves.
void CItemList::SelectRow(int row) {
    // An invalid row is ignored and the old selection stays, which lets callers pass -1 for an
    // empty list.
    if (row < 0 || row >= RowCount()) {
        return;
    }
    const bool autoScroll = view->hasAutoScroll();
    view->setAutoScroll(false);
    // When this changes the current row it also fires currentChanged, and OnCurrentChanged starts
    // the marquee anew.
    view->selectionModel()->setCurrentIndex(model->index(row), QItemSelectionModel::ClearAndSelect);
    view->setAutoScroll(autoScroll);
}

void CItemList::SelectAndScrollTo(int row) {
    SelectRow(row);
    if (row >= 0 && row < RowCount()) {
        view->scrollTo(model->index(row));
    }
}

void CItemList::ScrollBy(int rows) {
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->value() + rows);
}

// Left and Right page through the list, Up on the first row and Down on the
// last wrap around, Enter opens; the rest is the view's own handling.
bool CItemList::HandleKey(int key) {
    const int count = RowCount();
    const int selected = SelectedRow();
    const int top = TopRow();
    const int page = RowsPerPage();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenSelectedItem();
            return true;
        case Qt::Key_Left:
            if (count == 0) {
                return true;
            }
            if (selected != top) {
                SelectRow(top);
                ScrollBy(-page);
            } else {
                SelectRow(std::max(top - page, 0));
            }
            return true;
        case Qt::Key_Right: {
            if (count == 0) {
                return true;
            }
            // With top 12, 6 rows per page and 16 rows in all, target is 15, not 18, and the list
            // is asked to scroll by 3.
            const int target = std::min(top + page, count - 1);
            SelectRow(target);
            ScrollBy(target - top);
            return true;
        }
        case Qt::Key_Up:
            if (count > 0 && selected == 0) {
                SelectAndScrollTo(count - 1);
                return true;
            }
            return false;
        case Qt::Key_Down:
            if (count > 0 && selected == count - 1) {
                SelectAndScrollTo(0);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CItemList::OnCurrentChanged(int row) {
    marqueeOffset = kMarqueeStart;
    UpdateRow(row);
}

void CItemList::UpdateRow(int row) {
    if (row >= 0 && row < RowCount()) {
        view->update(model->index(row));
    }
}

void CItemList::RestartMarquee() {
    marqueeOffset = kMarqueeStart;
    view->viewport()->update();
}

// Only the selected row is redrawn, from its kept bitmap.
void CItemList::MarqueeStep() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // The title moves 10 pixels every 300 ms. The offset only grows here; DrawSelectedRow sets it
    // back when the first copy has run out.
    marqueeOffset += kMarqueeStep;
    UpdateRow(row);
}

// Copies the record into an item of its own, reads its description from the store by id and gives
// it to the host. Only then is an unread item marked read, in the row and in the store.
void CItemList::OpenSelectedItem() {
    const int row = SelectedRow();
    const CNewsItem* record = Row(row);
    if (!record) {
        return;
    }
    // Copies, since record may no longer be valid once the host has been called.
    const int64_t recordId = record->recordId;
    const std::u16string storeName = record->storeName;
    auto item = std::make_unique<CNewsItem>();
    item->title = record->title;
    item->link = record->link;
    item->pubDate = record->pubDate;
    item->pubTime = record->pubTime;
    item->storeName = storeName;
    item->recordId = recordId;
    item->recordIndex = record->recordIndex;
    CChannel channel;
    item->description = channel.ReadDescriptionById(storeName, recordId);
    const bool wasRead = record->readState == ReadState::Read;

    hide();
    host.ShowItem(std::move(item));
    host.ShowScreen(Screen::ItemPage);

    if (!wasRead) {
        // The host may have changed the rows meanwhile: mark the record by id.
        if (row < RowCount() && model->rows[static_cast<size_t>(row)].recordId == recordId) {
            model->rows[static_cast<size_t>(row)].readState = ReadState::Read;
        }
        // The store is updated by id in any case, even when the row has moved or vanished from the
        // list.
        channel.SetReadStateById(storeName, recordId, ReadState::Read);
        host.ItemsChanged();
    }
}

void CItemList::MarkSelected(ReadState state) {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    CNewsItem& record = model->rows[static_cast<size_t>(row)];
    record.readState = state;
    CChannel channel;
    channel.SetReadStateById(record.storeName, record.recordId, state);
    UpdateRow(row);
    // Comes last, since the host may change the rows, which would leave record dangling.
    host.ItemsChanged();
}

void CItemList::AddSelectedToFavourites() {
    const CNewsItem* record = Row(SelectedRow());
    if (!record) {
        return;
    }
    CNewsItem favourite;
    favourite.title = record->title;
    favourite.link = record->link;
    favourite.pubDate = record->pubDate;
    CChannel channel;
    favourite.description = channel.ReadDescriptionById(record->storeName, record->recordId);
    channel.AddToFavourites(favourite);
    host.ItemsChanged();
}

void CItemList::ShowFavourites() {
    host.SetFavouritesView(true);
    FillFromStore(CFeedEntry{u"", kFavouriteStore});
    host.ShowListInsteadOfTree();
    host.ShowScreen(Screen::ItemList);
}

void CItemList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view->setGeometry(rect());
}

// The marquee runs while the list is shown; a hidden list has nothing to
// move, and every return to it starts the title again (RestartMarquee).
void CItemList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    marqueeTimer->start();
}

void CItemList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    marqueeTimer->stop();
}

void CItemList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        MeasureRow();
    } else if (event->type() == QEvent::PaletteChange) {
        background = QPixmap();
    }
}

// The picture is remade whenever the view's size differs from it.
const QPixmap& CItemList::Background() {
    const QSize size = view->viewport()->size();
    if (background.isNull() || background.deviceIndependentSize().toSize() != size) {
        background = QPixmap::fromImage(MakeBackgroundPicture(size));
    }
    return background;
}

void CItemList::DrawRow(QPainter& painter, const QRect& rect, int row, bool selected) {
    const CNewsItem* item = Row(row);
    if (!item) {
        return;
    }
    if (selected) {
        DrawSelectedRow(painter, rect, *item);
        return;
    }
    const QPixmap& picture = Background();
    const qreal ratio = picture.devicePixelRatio();
    // The source rectangle is in the picture's real pixels, hence the ratio. It starts at 0, 0 for
    // every row, so all rows show the same top part of the picture.
    painter.drawPixmap(rect, picture, QRectF(0, 0, rect.width() * ratio, rect.height() * ratio));

    const QColor text = palette().color(QPalette::WindowText);
    const bool read = item->readState == ReadState::Read;
    DrawImage(painter, read ? IMAGE_ITEM_READ : IMAGE_ITEM_UNREAD,
              QRectF(rect.left() + 1, rect.top() + 1, 16, 16));

    const int titleLeft = rect.left() + (view->viewport()->width() > kWideList ? 40 : 20);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Room for a scroll bar is kept whether or not one is shown. A 420-pixel row in a wide list
    // with a 16-pixel bar leaves 420 - 16 - 40 = 364 for the title.
    const int titleWidth = rect.left() + rect.width() - scrollBar - titleLeft;
    painter.setFont(read ? font() : heavyFont);
    painter.setPen(text);
    painter.drawText(
        QRect(titleLeft, rect.top() + 1, std::max(0, titleWidth), rect.height() - 1),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        FitTextToWidth(QString::fromStdU16String(item->title), painter.fontMetrics(), titleWidth));

    painter.setFont(normalFont);
    painter.setPen(kDateColour);
    painter.drawText(
        QRect(titleLeft, rect.top() + 1, rect.right() + 1 - titleLeft, rect.height() - 1),
        Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
        RowDate(*item, Host().NowFileTime()));

    painter.setPen(text);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

// The selected row is drawn into its kept bitmap in the highlight colours:
// the whole title, scrolled marqueeOffset pixels to the left and followed at
// distance G by its next copy; when the first copy has left the row the
// offset moves on to the second, so the title runs round without a jump.
void CItemList::DrawSelectedRow(QPainter& painter, const QRect& rect, const CNewsItem& item) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(rect.size()) * ratio).toSize();
    // The bitmap is kept between marquee steps and made anew only when the row's pixel size
    // changes.
    if (selectedRowBitmap.size() != pixels) {
        selectedRowBitmap = QPixmap(pixels);
        selectedRowBitmap.setDevicePixelRatio(ratio);
    }
    selectedRowBitmap.fill(palette().color(QPalette::Highlight));
    {
        QPainter p(&selectedRowBitmap);
        const int width = rect.width();
        const int height = rect.height();
        p.setPen(palette().color(QPalette::HighlightedText));
        p.setFont(font());
        const QString title = FirstLine(QString::fromStdU16String(item.title));
        const int left = -marqueeOffset;
        const int titleWidth = p.fontMetrics().horizontalAdvance(title);
        // The distance G, 40 pixels at 96 dpi: (3840 + 48) / 96 gives 40; at 120 dpi it is 50.
        const int gap = (logicalDpiX() * 40 + 48) / 96;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        p.drawText(QRect(left, 1, std::max(0, width - left), height - 1), flags, title);
        if (left + titleWidth < gap + width) {
            const int second = left + titleWidth + gap;
            p.drawText(QRect(second, 1, std::max(0, width - second), height - 1), flags, title);
            if (left + titleWidth < 0) {
                // Take a title 100 wide, gap 40, offset 110: left is -110, the first copy ends at
                // -10 and the second starts at 30. The offset becomes -30, which puts the first
                // copy at 30, just where the second was; the next timer step goes on from there.
                marqueeOffset = -(gap + left + titleWidth);
            }
        }

        // Drawn after the title, so the date lies on top where the title passes beneath it.
        p.setFont(normalFont);
        p.setPen(kDateColour);
        p.drawText(QRect(0, 1, width, height - 1),
                   Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                   RowDate(item, Host().NowFileTime()));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawLine(0, height - 1, width - 1, height - 1);
    }
    painter.drawPixmap(rect.topLeft(), selectedRowBitmap);
}

}  // namespace vantrel
