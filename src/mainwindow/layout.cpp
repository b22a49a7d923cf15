#include "mainwindow/layout.h"

#include <algorithm>
#include <cmath>

namespace Shell {

namespace {

qint64 trunc(double value) { return static_cast<qint64>(std::trunc(value)); }
qint64 atLeastZero(qint64 value) { return std::max<qint64>(0, value); }

} // namespace

LayoutResult SubResize(const LayoutInput &in)
{
    LayoutResult r;
    const qint64 W = in.W;
    const qint64 H = in.H;

    // Sidebar: the navigation list above the preview panel, which stands on
    // the status bar and keeps a 380 : 520 aspect while it follows its width.
    r.listDB.left = 0;
    r.listDB.top = in.listDBTop;
    r.listDB.width = atLeastZero(in.sepLeft);
    r.maxPreviewHeight = H - 320;
    r.preview.left = 0;
    r.preview.width = atLeastZero(in.sepLeft);
    qint64 previewHeight = in.previewHeight;
    if (in.previewAutoResizing && in.previewShow)
        previewHeight = trunc(std::min(r.preview.width / 380.0 * 520.0, double(H - 320)));
    // A height the user dragged in a taller window may not fit any more.
    previewHeight = std::clamp<qint64>(previewHeight, 0, atLeastZero(H - StatusBarHeight - in.listDBTop));
    r.preview.height = previewHeight;
    r.preview.top = H - previewHeight - StatusBarHeight;
    r.listDB.height = atLeastZero(in.previewShow ? r.preview.top - in.listDBTop
                                                 : H - in.listDBTop - StatusBarHeight);

    // Pages right of the divider; the document list covers page 0.
    r.mainPage.left = in.sepLeft + in.sepWidth;
    r.mainPage.top = in.mainPageTop;
    r.mainPage.width = atLeastZero(W - r.mainPage.left);
    r.mainPage.height = atLeastZero(in.sepHeight);
    r.listItems = r.mainPage;
    const Rect &page = r.mainPage;

    r.textPageWidth = atLeastZero(in.splitterLeft - in.textPageLeft - 2);

    // Toolbar: one chain from the list's left edge that never comes within
    // 500 pixels of the search field.
    r.viewListLeft = std::min(r.listItems.left + 2, in.searchFieldLeft - 500);
    r.viewTableLeft = r.viewListLeft + 42;
    r.viewGridLeft = r.viewTableLeft + 42;
    r.viewDocLeft = r.viewGridLeft + 42;
    r.labelList = {r.viewListLeft, 55, 148, 16};
    r.menuSplitter1Left = r.viewDocLeft + 64;
    r.addLeft = r.viewDocLeft + 96;
    r.editLeft = r.addLeft + 42;
    r.deleteLeft = r.editLeft + 42;
    r.labelAction = {r.addLeft, 55, 116, 16};
    r.menuSplitter2Left = r.deleteLeft + 64;
    r.printLeft = r.deleteLeft + 96;
    r.labelPrint = {r.printLeft - 14, 55, 60, 16};
    r.shareLeft = r.printLeft + 52;
    r.labelShare = {r.shareLeft - 6, 55, in.shareWidth + 12, 16};

    // Status text centred under the pages, the currency button after it.
    r.labelInfoWidth = trunc(in.labelInfoTextWidth + 20);
    r.labelInfoLeft = trunc((page.width - r.labelInfoWidth) / 2.0 + page.left);
    r.currencyInfoLeft = r.labelInfoLeft + r.labelInfoWidth;

    // View page: its bars follow the page; the pager stands about the middle.
    r.fondView = {page.left, page.top, page.width, TopBarHeight};
    r.bottomView = {page.left, page.top + page.height - BottomBarHeight, page.width, BottomBarHeight};
    r.pagerLeft = trunc(r.bottomView.width / 2.0 + r.bottomView.left - 15 - in.pagerButtonWidth);
    r.pagerRight = trunc(r.bottomView.width / 2.0 + r.bottomView.left + 15);
    if (in.page == 1) {
        Rect view;
        view.left = r.fondView.left;
        view.top = r.fondView.top + r.fondView.height;
        view.width = r.fondView.width;
        view.height = page.top + page.height - view.top;
        if (in.totalPage != 1)
            view.height -= r.bottomView.height;
        view.height = atLeastZero(view.height);
        r.htmlScan = view;
    }

    // Add/edit page: form box, intake box and save box stacked 4 apart.
    r.fondAdd = {page.left + FondAddOffset, page.top, atLeastZero(page.width - FondAddOffset), TopBarHeight};
    r.formBox.left = page.left + BoxInset;
    r.formBox.top = page.top + BoxInset;
    r.formBox.width = BoxWidth;
    r.formBox.height = atLeastZero(trunc(std::min(double(in.detailHeight + 400), double(page.height - 280))));
    r.canvasScrollHeight = in.tagsHeight + 500;
    r.saveBox = {page.left + BoxInset, page.top + page.height - SaveBoxBottomGap - SaveBoxHeight,
                 BoxWidth, SaveBoxHeight};
    r.scanBox.left = page.left + BoxInset;
    r.scanBox.top = r.formBox.top + r.formBox.height + 4;
    r.scanBox.width = BoxWidth;
    r.scanBox.height = atLeastZero(r.saveBox.top - r.scanBox.top - 4);
    r.scrollAdd = {r.formBox.left + 478, r.formBox.top + ScrollAddTop, 15,
                   atLeastZero(r.formBox.height - ScrollAddTop - ScrollAddBottomGap)};
    r.lineDetail = {r.formBox.left + 13, r.formBox.top + r.formBox.height - LineDetailHeight, 461,
                    LineDetailHeight};

    // The form's scroll bar counts steps of 8 pixels; its value is first
    // brought within the old range, then the new range is set.
    qint64 value = trunc(std::min(double(in.scrollValue), double(in.scrollMaximum)));
    if (r.formBox.height < r.canvasScrollHeight) {
        const double steps = (r.canvasScrollHeight + in.detailHeight - r.formBox.height - 130) / 8.0;
        r.scrollMaximum = atLeastZero(trunc(steps));
        r.scrollValue = std::clamp<qint64>(value, 0, r.scrollMaximum);
        r.scrollVisible = true;
    } else {
        r.scrollMaximum = in.scrollMaximum;
        r.scrollValue = 0;
        r.scrollVisible = false;
    }

    if (in.page == 2) {
        Rect view;
        view.left = r.fondAdd.left;
        view.top = r.fondAdd.top + r.fondAdd.height;
        view.width = r.fondAdd.width;
        view.height = atLeastZero(page.top + page.height - view.top);
        r.htmlScan = view;
    }
    return r;
}

bool movableAt(const MoveRegion &region, qint64 x, qint64 y)
{
    if (!region.enableMove)
        return false;
    if (y < region.sepTop)
        return true;
    if (y <= region.windowHeight - StatusBarHeight)
        return false;
    const bool offGrip = x < region.splitterLeft || x > region.splitterLeft + region.splitterWidth;
    const bool offPager = x < region.previousLeft || x > region.previousLeft + 56;
    return offGrip && offPager;
}

CaptionGeometry captionGeometry(bool iconAndText, qint64 H)
{
    CaptionGeometry g;
    g.listDBTop = iconAndText ? 75 : 60;
    g.sepHeight = H - g.listDBTop - StatusBarHeight;
    return g;
}

} // namespace Shell
