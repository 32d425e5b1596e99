#include "AdvLines.h"

#include "AEFuncs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

EListError::EListError(long long index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

// ---- TLineSums ----------------------------------------------------------------------------------

void TLineSums::Rebuild(const std::vector<std::int64_t>& values) {
    size_ = static_cast<int>(values.size());
    tree_.resize(values.size() + 1);
    tree_[0] = 0;
    std::copy(values.begin(), values.end(), tree_.begin() + 1);
    for (int i = 1; i <= size_; ++i) {
        const int j = i + (i & -i);
        if (j <= size_)
            tree_[static_cast<std::size_t>(j)] += tree_[static_cast<std::size_t>(i)];
    }
    topBit_ = 1;
    while (topBit_ * 2 <= size_)
        topBit_ *= 2;
    valid_ = true;
}

void TLineSums::Add(int index, std::int64_t delta) {
    if (!valid_)
        return;
    for (int i = index + 1; i <= size_; i += i & -i)
        tree_[static_cast<std::size_t>(i)] += delta;
}

std::int64_t TLineSums::Prefix(int count) const {
    std::int64_t s = 0;
    for (int i = std::min(count, size_); i > 0; i -= i & -i)
        s += tree_[static_cast<std::size_t>(i)];
    return s;
}

int TLineSums::Find(std::int64_t v) const {
    if (v < 0)
        return -1;
    int pos = 0;
    std::int64_t rem = v;
    for (int step = size_ > 0 ? topBit_ : 0; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= size_ && tree_[static_cast<std::size_t>(next)] <= rem) {
            pos = next;
            rem -= tree_[static_cast<std::size_t>(next)];
        }
    }
    return pos; // the count of lines whose cumulative sum is <= v
}

// ---- TAdvLines ------------------------------------------------------------------------------------

namespace {
std::int64_t SpanOf(const TParagraph& p) {
    return static_cast<std::int64_t>(p.Text.size()) + 2;
}
} // namespace

TAdvLines::TAdvLines(IAdvLinesOwner* owner) : owner_(owner) {}

void TAdvLines::CheckIndex(long long i, long long limit) const {
    if (i < 0 || i >= limit)
        throw EListError(i);
}

std::string TAdvLines::Get(int i) const {
    if (i < 0 || i >= Count())
        return {};
    return paras_[static_cast<std::size_t>(i)]->Text;
}

const std::string& TAdvLines::LineRef(int i) const {
    return paras_.at(static_cast<std::size_t>(i))->Text;
}

int TAdvLines::LineLength(int i) const {
    if (i < 0 || i >= Count())
        return 0;
    return static_cast<int>(paras_[static_cast<std::size_t>(i)]->Text.size());
}

void TAdvLines::Wrap(TParagraph& p) const {
    p.NeedsHighlight = true;
    p.Attrs.clear();
    p.RowBreaks.clear();
    const int w = owner_ ? owner_->WrapColumn() : 80;
    const std::string_view text(p.Text);
    int start = 0;
    const int n = static_cast<int>(text.size());
    while (w >= 1 && n - start > w) {
        start += WrapCut(text.substr(static_cast<std::size_t>(start)), w);
        p.RowBreaks.push_back(start);
    }
    p.RowCount = static_cast<int>(p.RowBreaks.size()) + 1;
}

void TAdvLines::SetLineText(int i, std::string s) {
    const auto idx = static_cast<std::size_t>(i);
    TParagraph& p = *paras_[idx];
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    const int oldRows = p.RowCount;
    const std::int64_t oldSpan = SpanOf(p);
    p.Text = std::move(s);
    Wrap(p);
    totalRows_ += p.RowCount - oldRows;
    rowVals_[idx] = p.RowCount;
    spanVals_[idx] = SpanOf(p);
    if (p.RowCount != oldRows)
        rowSums_.Add(i, p.RowCount - oldRows);
    if (spanVals_[idx] != oldSpan)
        charSums_.Add(i, spanVals_[idx] - oldSpan);
}

void TAdvLines::GrowCapacity(int needed) {
    while (capacity_ < needed) {
        const int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
        capacity_ += delta;
    }
    if (paras_.capacity() < static_cast<std::size_t>(capacity_)) {
        paras_.reserve(static_cast<std::size_t>(capacity_));
        rowVals_.reserve(static_cast<std::size_t>(capacity_));
        spanVals_.reserve(static_cast<std::size_t>(capacity_));
    }
}

void TAdvLines::InsertParagraphs(int at, TParaList&& lines) {
    if (lines.empty())
        return;
    GrowCapacity(Count() + static_cast<int>(lines.size()));
    std::vector<std::int64_t> rows(lines.size()), spans(lines.size());
    int longest = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        rows[k] = lines[k]->RowCount;
        spans[k] = SpanOf(*lines[k]);
        totalRows_ += lines[k]->RowCount;
        longest = std::max(longest, static_cast<int>(lines[k]->Text.size()));
    }
    if (owner_)
        owner_->EnsureLineLength(longest);
    paras_.insert(paras_.begin() + at, std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
    rowVals_.insert(rowVals_.begin() + at, rows.begin(), rows.end());
    spanVals_.insert(spanVals_.begin() + at, spans.begin(), spans.end());
    rowSums_.Invalidate();
    charSums_.Invalidate();
}

void TAdvLines::EraseParagraphs(int from, int to) {
    if (from >= to)
        return;
    for (int i = from; i < to; ++i)
        totalRows_ -= paras_[static_cast<std::size_t>(i)]->RowCount;
    paras_.erase(paras_.begin() + from, paras_.begin() + to);
    rowVals_.erase(rowVals_.begin() + from, rowVals_.begin() + to);
    spanVals_.erase(spanVals_.begin() + from, spanVals_.begin() + to);
    rowSums_.Invalidate();
    charSums_.Invalidate();
}

void TAdvLines::EnsureSums() const {
    if (!rowSums_.Valid())
        rowSums_.Rebuild(rowVals_);
    if (!charSums_.Valid())
        charSums_.Rebuild(spanVals_);
}

void TAdvLines::Changed() {
    if (owner_ && owner_->UpdateLockCount() == 0)
        owner_->LinesChanged();
}

void TAdvLines::Put(int i, std::string_view s) {
    CheckIndex(i, Count());
    SetLineText(i, std::string(s));
    Changed();
}

int TAdvLines::Insert(int i, std::string_view s) {
    CheckIndex(i, static_cast<long long>(Count()) + 1);
    const int tab = owner_ ? owner_->TabWidth() : 4;
    auto insertOne = [&](int at, std::string_view text) {
        TParaList one;
        one.push_back(std::make_unique<TParagraph>());
        one[0]->Text = ExpandTabs(text, tab);
        Wrap(*one[0]);
        InsertParagraphs(at, std::move(one));
        Changed();
    };
    if (s.empty()) {
        insertOne(i, {});
        return i;
    }
    int at = i;
    std::size_t start = 0;
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        const char c = s[p];
        if (c == '\r' || c == '\n') {
            insertOne(at++, s.substr(start, p - start));
            while (p < n && (s[p] == '\r' || s[p] == '\n'))
                ++p;
            start = p;
        } else if (p + 1 == n) {
            insertOne(at++, s.substr(start));
            ++p;
        } else {
            ++p;
        }
    }
    return i;
}

void TAdvLines::Delete(int i) {
    CheckIndex(i, Count());
    EraseParagraphs(i, i + 1);
    Changed();
}

void TAdvLines::Clear() {
    if (paras_.empty())
        return;
    paras_.clear();
    paras_.shrink_to_fit();
    rowVals_.clear();
    rowVals_.shrink_to_fit();
    spanVals_.clear();
    spanVals_.shrink_to_fit();
    capacity_ = 0;
    totalRows_ = 0;
    rowSums_.Invalidate();
    charSums_.Invalidate();
    Changed();
}

std::string TAdvLines::Text() const {
    std::string r;
    r.reserve(static_cast<std::size_t>(TextLength()));
    for (const auto& p : paras_) {
        r += p->Text;
        r += "\r\n";
    }
    return r;
}

TAdvLines::TParaList TAdvLines::SplitToParagraphs(std::string_view s) const {
    TParaList out;
    const std::size_t nul = s.find('\0');
    if (nul != std::string_view::npos)
        s = s.substr(0, nul);
    out.reserve(static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1);
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        std::size_t e = p;
        while (e < n && s[e] != '\r' && s[e] != '\n')
            ++e;
        auto para = std::make_unique<TParagraph>();
        para->Text.assign(s.data() + p, e - p);
        Wrap(*para);
        out.push_back(std::move(para));
        p = e;
        if (p < n && s[p] == '\r')
            ++p;
        if (p < n && s[p] == '\n')
            ++p;
    }
    return out;
}

void TAdvLines::SetTextStr(std::string_view s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    TParaList lines = SplitToParagraphs(ExpandTabs(s, owner_ ? owner_->TabWidth() : 4));
    EraseParagraphs(0, Count());
    capacity_ = 0;
    InsertParagraphs(0, std::move(lines));
    if (!owner_)
        return;
    owner_->LowerUpdateLock();
    if (owner_->UpdateLockCount() > 0)
        return;
    owner_->TextReset();
}

void TAdvLines::AssignText(std::string_view s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    TParaList lines = SplitToParagraphs(ExpandTabs(s, owner_ ? owner_->TabWidth() : 4));
    EraseParagraphs(0, Count());
    InsertParagraphs(0, std::move(lines));
    if (owner_)
        owner_->LowerUpdateLock();
    Changed();
}

void TAdvLines::LoadFromFile(const std::string& fileName) {
    if (owner_)
        owner_->RaiseUpdateLock();
    std::string data;
    {
        std::ifstream in(fileName, std::ios::binary);
        bool ok = static_cast<bool>(in);
        if (ok) {
            std::ostringstream ss;
            ss << in.rdbuf();
            ok = !in.bad();
            data = std::move(ss).str();
        }
        if (!ok) {
            const int err = errno;
            if (owner_)
                owner_->LowerUpdateLock();
            throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
        }
    }
    SetTextStr(data);
    if (owner_) {
        owner_->ClearUndo();
        owner_->LowerUpdateLock();
    }
    Changed();
}

void TAdvLines::ReplaceText(TTextPos pos, TTextPos deleteLen, std::string_view insert) {
    EnsureSums();
    const TTextPos total = TextLength();
    pos = std::clamp<TTextPos>(pos, 0, total);
    deleteLen = std::clamp<TTextPos>(deleteLen, 0, total - pos);
    // The whole text ends at a NUL character: the inserted text ends there.
    const std::size_t nul = insert.find('\0');
    if (nul != std::string_view::npos)
        insert = insert.substr(0, nul);
    std::string expanded;
    std::string_view ins = insert;
    if (insert.find('\t') != std::string_view::npos) {
        expanded = ExpandTabs(insert, owner_ ? owner_->TabWidth() : 4);
        ins = expanded;
    }

    // The lines touched: from the line holding pos to the line holding the end of the cut. Lines
    // strictly between them go entirely, so only the two ends are copied.
    const TTextPos endPos = pos + deleteLen;
    const int a = std::min(LineAtOffset(pos), Count());
    int b = std::max(a, std::min(LineAtOffset(endPos) + 1, Count()));
    std::string local;
    local.reserve(ins.size() + (a < Count() ? paras_[static_cast<std::size_t>(a)]->Text.size() : 0) +
                  (b > a ? paras_[static_cast<std::size_t>(b - 1)]->Text.size() : 0) + 4);
    if (a < Count()) {
        const std::string& first = paras_[static_cast<std::size_t>(a)]->Text;
        const auto head = static_cast<std::size_t>(pos - LineOffset(a));
        local.assign(first, 0, std::min(head, first.size()));
        if (head > first.size())
            local += head == first.size() + 1 ? "\r" : "\r\n";
    }
    local += ins;
    if (b > a) {
        const std::string& last = paras_[static_cast<std::size_t>(b - 1)]->Text;
        const std::string lastFull = last + "\r\n";
        const auto tail = static_cast<std::size_t>(std::max<TTextPos>(endPos - LineOffset(b - 1), 0));
        if (tail < lastFull.size())
            local.append(lastFull, tail);
    }
    // When the edited piece no longer ends with a line break, the next line joins it.
    if (!local.empty() && local.back() != '\r' && local.back() != '\n' && b < Count()) {
        local += paras_[static_cast<std::size_t>(b)]->Text;
        local += "\r\n";
        ++b;
    }
    TParaList lines = SplitToParagraphs(local);

    if (owner_)
        owner_->RaiseUpdateLock();
    const int oldCount = b - a;
    const int common = std::min(oldCount, static_cast<int>(lines.size()));
    for (int k = 0; k < common; ++k) {
        TParagraph& fresh = *lines[static_cast<std::size_t>(k)];
        if (paras_[static_cast<std::size_t>(a + k)]->Text != fresh.Text)
            SetLineText(a + k, std::move(fresh.Text));
    }
    if (oldCount > common)
        EraseParagraphs(a + common, b);
    else if (static_cast<int>(lines.size()) > common) {
        lines.erase(lines.begin(), lines.begin() + common);
        InsertParagraphs(a + common, std::move(lines));
    }
    if (owner_)
        owner_->LowerUpdateLock();
    Changed();
}

int TAdvLines::FirstRow(int line) const {
    EnsureSums();
    return static_cast<int>(rowSums_.Prefix(std::clamp(line, 0, Count())));
}

TRowLine TAdvLines::RowToLine(int row) const {
    if (row < 0 || row >= totalRows_)
        return {};
    if (totalRows_ == Count())
        return {row, 0};
    EnsureSums();
    const int line = rowSums_.Find(row);
    if (line < 0 || line >= Count())
        return {};
    return {line, row - static_cast<int>(rowSums_.Prefix(line))};
}

std::string_view TAdvLines::RowView(int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        return {};
    return paras_[static_cast<std::size_t>(rl.Line)]->Row(rl.Piece);
}

std::string TAdvLines::GetRow(int row) const {
    return std::string(RowView(row));
}

int TAdvLines::RowLength(int row) const {
    return static_cast<int>(RowView(row).size());
}

void TAdvLines::PutRow(int row, std::string_view s) {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    const TParagraph& p = *paras_[static_cast<std::size_t>(rl.Line)];
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    std::string text = p.Text;
    text.replace(static_cast<std::size_t>(p.RowStart(rl.Piece)),
                 static_cast<std::size_t>(p.RowLength(rl.Piece)), s);
    EnsureSums();
    SetLineText(rl.Line, std::move(text));
    Changed();
}

TAdvLines::TRowInfo TAdvLines::GetRowLine(int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    const TParagraph& p = *paras_[static_cast<std::size_t>(rl.Line)];
    return {rl.Line, p.Text, p.RowStart(rl.Piece)};
}

TLineCol TAdvLines::RowColToLineCol(int col, int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    return {rl.Line, paras_[static_cast<std::size_t>(rl.Line)]->RowStart(rl.Piece) + col};
}

TCellPos TAdvLines::LineColToRowCol(int line, int col) const {
    if (line < 0)
        return {col, 0};
    if (line >= Count())
        return {col, totalRows_};
    const TParagraph& p = *paras_[static_cast<std::size_t>(line)];
    // The first row whose end is at or after col (a column at a row's end stays on that row).
    const auto it = std::lower_bound(p.RowBreaks.begin(), p.RowBreaks.end(), col);
    const int piece = static_cast<int>(it - p.RowBreaks.begin());
    return {col - p.RowStart(piece), FirstRow(line) + piece};
}

TTextPos TAdvLines::LineOffset(int line) const {
    EnsureSums();
    return charSums_.Prefix(std::clamp(line, 0, Count()));
}

int TAdvLines::LineAtOffset(TTextPos pos) const {
    EnsureSums();
    if (pos < 0)
        return 0;
    return std::min(charSums_.Find(pos), Count());
}

void TAdvLines::PutLocked(int i, std::string_view s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    try {
        Put(i, s);
    } catch (...) {
        if (owner_)
            owner_->LowerUpdateLock();
        throw;
    }
    if (owner_)
        owner_->LowerUpdateLock();
}

void TAdvLines::PutRowLocked(int row, std::string_view s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    try {
        PutRow(row, s);
    } catch (...) {
        if (owner_)
            owner_->LowerUpdateLock();
        throw;
    }
    if (owner_)
        owner_->LowerUpdateLock();
}

void TAdvLines::MarkAllForHighlight() {
    for (auto& p : paras_)
        p->NeedsHighlight = true;
}
