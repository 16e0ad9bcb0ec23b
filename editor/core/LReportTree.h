// The rows of a report list apart from any toolkit: one level of tree (top rows, each followed
// by its child rows), which rows show while parents are collapsed, the selection with its focus
// and anchor, sorting, and row heights whose previews are measured only when a row is asked
// for (a report of 100,000 messages must not measure every row before it shows).
// Rows are addressed by their index in the whole list, children included; T is what the
// control keeps in a row (texts, image, data).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace qv {

// A row's preview: none, a fixed height, or measured when the row is first asked for.
inline constexpr int kReportNoPreview = 0;
inline constexpr int kReportMeasurePreview = -1;

// Height of a row's line: the taller of its text and its image, with padding above and below.
constexpr int ReportLineHeight(int textHeight, int imageHeight, int padding = 2) {
    return std::max(textHeight, imageHeight) + 2 * padding;
}

template <class T> class LReportTree {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct Row {
        T cells{};
        bool child = false;
        bool expanded = true; // top rows: children shown
        bool selected = false;
        int preview = kReportNoPreview; // a height >= 0, or kReportMeasurePreview
        int measured = -1;              // the measured preview height; -1 until measured
    };

    std::size_t Count() const { return m_rows.size(); }
    T& Cells(std::size_t item) { return m_rows[item].cells; }
    const T& Cells(std::size_t item) const { return m_rows[item].cells; }
    const Row& At(std::size_t item) const { return m_rows[item]; }

    // Inserts a top row before item pos (the end when pos is past it); a pos among a top row's
    // children moves to after them. Returns the new row's index.
    std::size_t Insert(std::size_t pos, T cells) {
        pos = std::min(pos, m_rows.size());
        while (pos < m_rows.size() && m_rows[pos].child)
            ++pos;
        Row row;
        row.cells = std::move(cells);
        InsertAt(pos, std::move(row), true);
        return pos;
    }
    std::size_t Append(T cells) { return Insert(npos, std::move(cells)); }

    // Appends a child row under a top row (under the parent of a child row given instead); the
    // list must not be empty.
    std::size_t AppendChild(std::size_t parent, T cells) {
        parent = TopRowOf(parent);
        const std::size_t pos = parent == m_lastTop ? m_rows.size() : BlockEnd(parent);
        Row row;
        row.cells = std::move(cells);
        row.child = true;
        InsertAt(pos, std::move(row), m_rows[parent].expanded);
        return pos;
    }

    // Removes a row, a top row with its children.
    void Erase(std::size_t item) {
        const std::size_t end = m_rows[item].child ? item + 1 : BlockEnd(item);
        const std::size_t n = end - item;
        m_rows.erase(m_rows.begin() + item, m_rows.begin() + end);
        const auto fix = [&](std::size_t& i) {
            if (i == npos || i < item)
                return;
            i = i >= end ? i - n : npos;
        };
        fix(m_focus);
        fix(m_anchor);
        if (m_lastTop != npos && m_lastTop >= item && m_lastTop < end)
            FindLastTop();
        else
            fix(m_lastTop);
        m_valid = false;
    }

    void Clear() {
        m_rows.clear();
        m_focus = m_anchor = m_lastTop = npos;
        m_valid = false;
    }

    // The top row of a child (npos for a top row).
    std::size_t Parent(std::size_t item) const { return m_rows[item].child ? TopRowOf(item) : npos; }
    std::size_t TopRowOf(std::size_t item) const {
        while (item > 0 && m_rows[item].child)
            --item;
        return item;
    }
    std::size_t ChildCount(std::size_t item) const {
        return m_rows[item].child ? 0 : BlockEnd(item) - item - 1;
    }
    bool IsExpanded(std::size_t item) const { return m_rows[TopRowOf(item)].expanded; }

    // Shows or hides the children of a top row. Hidden children lose their selection, and the
    // focus or anchor on one of them moves to the parent. True when the selection changed.
    bool SetExpanded(std::size_t item, bool expanded) {
        item = TopRowOf(item);
        if (m_rows[item].expanded == expanded)
            return false;
        m_rows[item].expanded = expanded;
        m_valid = false;
        bool changed = false;
        if (!expanded) {
            const std::size_t end = BlockEnd(item);
            for (std::size_t i = item + 1; i < end; ++i) {
                changed = changed || m_rows[i].selected;
                m_rows[i].selected = false;
            }
            for (std::size_t* i : {&m_focus, &m_anchor})
                if (*i != npos && *i > item && *i < end)
                    *i = item;
        }
        return changed;
    }

    // The rows shown, in order: every top row, and the children of expanded ones.
    std::size_t VisibleCount() const {
        Sync();
        return m_identity ? m_rows.size() : m_visible.size();
    }
    std::size_t ItemAt(std::size_t row) const {
        Sync();
        return m_identity ? row : m_visible[row];
    }
    // The shown row of an item, npos while its parent is collapsed.
    std::size_t RowOf(std::size_t item) const {
        Sync();
        if (m_identity)
            return item < m_rows.size() ? item : npos;
        const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), item);
        return it != m_visible.end() && *it == item ? static_cast<std::size_t>(it - m_visible.begin()) : npos;
    }

    bool IsSelected(std::size_t item) const { return m_rows[item].selected; }
    void Select(std::size_t item, bool on) { m_rows[item].selected = on; }
    void ClearSelection() {
        for (Row& row : m_rows)
            row.selected = false;
    }
    // Selects the shown rows from one shown item to another, both included.
    void SelectRange(std::size_t from, std::size_t to) {
        std::size_t a = RowOf(from);
        std::size_t b = RowOf(to);
        if (a == npos || b == npos)
            return;
        if (a > b)
            std::swap(a, b);
        for (std::size_t r = a; r <= b; ++r)
            m_rows[ItemAt(r)].selected = true;
    }
    std::vector<std::size_t> Selected() const {
        std::vector<std::size_t> items;
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].selected)
                items.push_back(i);
        return items;
    }
    std::size_t SelectedCount() const {
        return static_cast<std::size_t>(
            std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.selected; }));
    }

    // The row with the keyboard focus, and the start of shift-selected ranges (npos: none).
    std::size_t Focus() const { return m_focus; }
    void SetFocus(std::size_t item) { m_focus = item; }
    std::size_t Anchor() const { return m_anchor; }
    void SetAnchor(std::size_t item) { m_anchor = item; }

    // A row's preview height: >= 0 fixed, negative to measure when the row is first asked for.
    void SetPreview(std::size_t item, int height) {
        m_rows[item].preview = height < 0 ? kReportMeasurePreview : height;
        m_rows[item].measured = -1;
    }
    // The height of shown row `row`: the line height plus its preview. A preview to be measured
    // is measured by measure(item) once and kept until ForgetMeasuredPreviews (a new width).
    template <class Measure> int RowHeight(std::size_t row, int lineHeight, Measure&& measure) {
        const std::size_t item = ItemAt(row);
        Row& r = m_rows[item];
        if (r.preview >= 0)
            return lineHeight + r.preview;
        if (r.measured < 0)
            r.measured = std::max(0, static_cast<int>(measure(item)));
        return lineHeight + r.measured;
    }
    // The preview height known so far (the fixed one, or the measured one; -1 not measured yet).
    int KnownPreview(std::size_t item) const {
        const Row& r = m_rows[item];
        return r.preview >= 0 ? r.preview : r.measured;
    }
    void ForgetMeasuredPreviews() {
        for (Row& row : m_rows)
            row.measured = -1;
    }

    // Orders the top rows among themselves (each keeping its children) and the children of each
    // top row among themselves, stably. less(a, b) compares two rows by their indexes before the
    // sort; selection, focus and anchor move with their rows.
    template <class Less> void Sort(Less less) {
        const std::size_t n = m_rows.size();
        std::vector<std::size_t> tops;
        for (std::size_t i = 0; i < n; ++i)
            if (!m_rows[i].child)
                tops.push_back(i);
        std::stable_sort(tops.begin(), tops.end(), less);
        std::vector<std::size_t> order;
        order.reserve(n);
        for (const std::size_t top : tops) {
            order.push_back(top);
            const std::size_t first = order.size();
            for (std::size_t i = top + 1; i < n && m_rows[i].child; ++i)
                order.push_back(i);
            std::stable_sort(order.begin() + first, order.end(), less);
        }
        std::vector<std::size_t> newIndex(n);
        std::vector<Row> sorted;
        sorted.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            newIndex[order[k]] = k;
            sorted.push_back(std::move(m_rows[order[k]]));
        }
        m_rows.swap(sorted);
        for (std::size_t* i : {&m_focus, &m_anchor})
            if (*i != npos)
                *i = newIndex[*i];
        FindLastTop();
        m_valid = false;
    }

private:
    void InsertAt(std::size_t pos, Row row, bool shown) {
        const bool atEnd = pos == m_rows.size();
        const bool top = !row.child;
        m_rows.insert(m_rows.begin() + pos, std::move(row));
        for (std::size_t* i : {&m_focus, &m_anchor, &m_lastTop})
            if (*i != npos && *i >= pos)
                ++*i;
        if (top && (m_lastTop == npos || pos > m_lastTop))
            m_lastTop = pos;
        // Rows appended at the end keep the shown-rows map valid, so that filling a long list
        // builds it once.
        if (atEnd && m_valid && shown) {
            if (!m_identity)
                m_visible.push_back(pos);
        } else if (atEnd && m_valid && !m_identity) {
            // a hidden child appended: the map stays as it is
        } else if (atEnd && m_valid) {
            m_valid = false; // the first hidden row ends the identity map
        } else {
            m_valid = false;
        }
    }

    std::size_t BlockEnd(std::size_t top) const {
        std::size_t i = top + 1;
        while (i < m_rows.size() && m_rows[i].child)
            ++i;
        return i;
    }

    void FindLastTop() {
        m_lastTop = npos;
        for (std::size_t i = m_rows.size(); i > 0; --i)
            if (!m_rows[i - 1].child) {
                m_lastTop = i - 1;
                return;
            }
    }

    void Sync() const {
        if (m_valid)
            return;
        m_valid = true;
        m_visible.clear();
        bool open = true;
        m_identity = true;
        for (const Row& row : m_rows) {
            if (!row.child)
                open = row.expanded;
            else if (!open) {
                m_identity = false;
                break;
            }
        }
        if (m_identity)
            return;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (!m_rows[i].child)
                open = m_rows[i].expanded;
            if (!m_rows[i].child || open)
                m_visible.push_back(i);
        }
    }

    std::vector<Row> m_rows;
    mutable std::vector<std::size_t> m_visible; // shown row -> item, unless m_identity
    mutable bool m_identity = true;             // every row shows
    mutable bool m_valid = true;
    std::size_t m_focus = npos;
    std::size_t m_anchor = npos;
    std::size_t m_lastTop = npos;
};

} // namespace qv
