// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CGoToDlg: the modal Go To dialog. It shows a spot's centre, half-width and
// Max Iterations as texts (go_to::FormatFields) and gives back the spot the
// user typed, with the colours it was opened with. A position text pasted
// into any field (Ctrl+V, Shift+Insert, the field's menu or the middle
// button) fills all four fields and brings its colours; the dialog knows
// nothing of the view.

#include "engine/SpotRecord.h"
#include "goto/GoToFields.h"

#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;

class CGoToDlg : public QDialog {
    Q_OBJECT
public:
    // `parent` may be null: the active window then owns the dialog while it runs.
    explicit CGoToDlg(QWidget* parent = nullptr);
    ~CGoToDlg() override;

    // Shows `current` and runs the dialog modally: the spot to go to when it
    // ended through OK, none otherwise.
    std::optional<SpotRecord> DoModal(const SpotRecord& current);

    // The same in Deep Zoom: the fields in the deep text's forms, read for a
    // picture of half size `halfSize`, and a pasted text read as a deep one.
    std::optional<DeepSpot> DoModalDeep(const DeepSpot& current, std::int32_t halfSize);

    // Fills the fields and the colours from `record`.
    void ShowRecord(const SpotRecord& record);
    // A pasted position text: on success the fields and colours show it;
    // otherwise a message tells why and nothing changes.
    bool TakePositionText(const QString& text);
    // OK: the spot the fields give, or a message naming the first field
    // refused, which gets the focus back; the dialog then stays open.
    void OnOK();

    QLineEdit* Edit(go_to::Field field) const { return m_edits[(std::size_t)field]; }
    QLabel* ColorsLabel() const { return m_colors; }

private:
    void ShowMessage(const QString& text);

    std::array<QLineEdit*, go_to::kFieldCount> m_edits{};
    QLabel* m_colors = nullptr;
    SpotRecord m_record;  // the colours given back; the rest as last read
    std::optional<SpotRecord> m_result;
    // Deep Zoom's dialog: the half size its fields are read for, its result.
    std::optional<std::int32_t> m_deepHalfSize;
    std::optional<DeepSpot> m_deepResult;

    void ShowDeepSpot(const DeepSpot& spot);
    // A refused field: the message, then the field's text selected.
    void RefuseField(go_to::Field field, const std::string& message);
    void RunModal();
};
