#pragma once
// The control factory: makes a control of the kind an element's `type` names (Box when none matches;
// an Input with `multiline` "1" is a text area), hands it the factory's callbacks and applies the
// element's attributes.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/controls/KSCtl.h"

class QWidget;

class TKSControls {
public:
    TKSControls();

    // Handed to every control the factory makes; whoever owns the factory sets them.
    TCodeRunner CodeRunner;
    TResourceReader ResourceReader;

    // A control without a parent; the caller gives it one (its anchors then work in that parent).
    std::unique_ptr<QWidget> CreateControl(const TXMLNode& element) const;
    // The most controls (and other objects) one parent holds: the platform paints overlapping
    // siblings by recursion, one level each, and tens of thousands of them exhaust the stack.
    static constexpr std::size_t kMaxChildren = 10000;

    // The same control, given `parent` (which owns it) but not shown; nullptr (and nothing made) when
    // `parent` is null or already holds kMaxChildren objects. The control keeps its element's
    // `tabIndex` (a whole number from 0, at most nine digits; anything else is none).
    QWidget* CreateControl(const TXMLNode& element, QWidget* parent) const;

    // The tab order of a window's controls when any of them has a tabIndex: those with one first, by
    // it (equal ones in description order), then the others in description order. Empty when none has
    // one (the platform's order, the description's, holds then).
    static std::vector<QWidget*> TabOrder(QWidget* window);
    // The tabIndex a control was made with; -1 when none.
    static long long TabIndexOf(const QWidget* control);

    // Builds every CONTROL child of `element` (names ignoring case), in order and at every depth, each
    // inside the widget made for its parent element (`parent` for the first level), and shows them.
    // `created` is told of every control with the element it was made from. Elements beyond
    // kMaxChildren in one parent get no control (nor do their children); the number of those is
    // returned.
    std::size_t CreateChildren(const TXMLNode& element, QWidget* parent,
                               const std::function<void(QWidget*, const TXMLNode&)>& created = {}) const;

    // The kind names in registration order: Box, Frame, Button, Check, Option, Text, Input, List, Combo.
    std::vector<std::string> KindNames() const;

private:
    struct TKind {
        std::string Name;
        std::function<std::unique_ptr<QWidget>()> Make;
    };
    std::vector<TKind> kinds_;
};
