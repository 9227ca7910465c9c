/*
 * Loads web pages and lays them out as one column of views in a scroll view. Requests, taps, form
 * submits, reloads and history moves all go through navigate, which starts one HTTP request; its
 * answer returns to pageLoaded or pageFailed, and a redirect goes back into navigate. HTML given
 * as a string skips that path and reaches show through the main run loop. m_loading identifies the
 * current load, so it is cleared or replaced before an outcome is reported. show takes over a new
 * page and makes its text fields, while layoutSubviews rebuilds the other views from m_page; block
 * indexes tie fields and buttons to their blocks.
 */
#include "platform/services/UIWebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceURL.h"
#include "platform/foundation/Text.h"
#include "platform/services/FormBody.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kMargin = 8;
constexpr double kBlockGap = 8;

// Translates a transport failure into the error the delegate sees; kinds without a case of their
// own become NSURLErrorUnknown.
ServiceError errorOf(const HttpFailure& failure)
{
    switch (failure.kind) {
    case HttpFailureKind::RequestCancelled: return {NSURLErrorDomain, NSURLErrorCancelled, "cancelled"};
    case HttpFailureKind::RequestTimedOut: return {NSURLErrorDomain, NSURLErrorTimedOut, "The request timed out."};
    case HttpFailureKind::ConnectionFailure:
        return {NSURLErrorDomain, NSURLErrorCannotConnectToHost, "Could not connect to the server."};
    case HttpFailureKind::UnableToCreateRequest: return {NSURLErrorDomain, NSURLErrorBadURL, "bad URL"};
    case HttpFailureKind::TooMuchRedirection:
        return {NSURLErrorDomain, NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects"};
    default: return {NSURLErrorDomain, NSURLErrorUnknown, "unknown error"};
    }
}

// Reads a colour written as # and six hex digits; any other length gives the fallback. "#ff8000"
// is read as 0xFF8000, and the shifts take out 255, 128 and 0, so red is 1, green about 0.5 and
// blue 0.
UIColor colorOf(const std::string& hex, const UIColor& fallback)
{
    if (hex.size() != 7)
        return fallback;
    long value = std::strtol(hex.c_str() + 1, nullptr, 16);
    return UIColor::colorWithRed_green_blue_alpha(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                                  (value & 0xFF) / 255.0, 1);
}

}  // namespace

// Must run before setTransport, because it sets the shared transport and would overwrite one
// handed in earlier.
void UIWebView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    m_transport = HttpTransport::shared();
    m_scrollView = alloc<UIScrollView>();
    m_scrollView->initWithFrame(bounds());
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_scrollView);
}

UIWebView::~UIWebView()
{
    // The request can outlive the view, so its delegates are cleared to keep a late answer from
    // calling into a destroyed object.
    if (m_loading)
        m_loading->clearDelegatesAndCancel();
}

// The single way to start an HTTP load. The delegate is asked first, then the scheme is checked,
// and the running load is replaced after both, so a refused or unsupported request leaves that
// load going. `hops` counts the redirects already followed for this navigation.
void UIWebView::navigate(const NSURLRequest& request, UIWebViewNavigationType type, bool addToHistory, int hops)
{
    // An address that could not be read is no URL: nothing is loaded.
    if (request.URL.empty())
        return;
    // Holds the view for the whole call, since a delegate may drop the last outside reference to
    // it from inside a callback.
    auto keep = selfAs<UIWebView>();
    if (auto delegate = m_delegate.lock())
        if (!delegate->webView_shouldStartLoadWithRequest_navigationType(this, request, type))
            return;
    std::string scheme = serviceURL::scheme(request.URL);
    // Handed over after should-start has agreed; no start, finish or failure is reported for
    // these.
    if (scheme == "tel" || scheme == "mailto") {
        UIApplication::sharedApplication()->openURL(request.URL);
        return;
    }
    if (scheme != "http" && scheme != "https") {
        fail({NSURLErrorDomain, NSURLErrorUnsupportedURL, "unsupported URL"});
        return;
    }
    // The replaced load ends silently: with its delegates cleared, neither pageLoaded nor
    // pageFailed runs for it.
    if (m_loading)
        m_loading->clearDelegatesAndCancel();
    m_loading = HttpRequest::requestWithURL(request.URL);
    // A zero or negative timeout falls back to 60 seconds.
    m_loading->setTimeOutSeconds(request.timeoutInterval > 0 ? request.timeoutInterval : 60);
    // With no redirects followed by the request itself, a 3xx answer reaches pageLoaded, which can
    // put the next address before the delegate.
    m_loading->setMaxRedirects(0);
    m_loadingHops = hops;
    if (request.HTTPMethod == "POST") {
        m_loading->setRequestMethod("POST");
        m_loading->addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        m_loading->setPostBody(request.HTTPBody);
    }
    if (request.cachePolicy == NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData)
        m_loading->addRequestHeader("Cache-Control", "no-cache");
    m_loadingAddsToHistory = addToHistory;
    m_loading->setDelegate(HttpDelegate::of(keep, &UIWebView::pageLoaded, &UIWebView::pageFailed));
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidStartLoad(this);
    // webViewDidStartLoad may have called stopLoading, which empties m_loading; then there is
    // nothing to start.
    if (m_loading)
        m_loading->startAsynchronous(m_transport);
}

// Takes a finished answer: follows a redirect through navigate, or shows the body and records the
// address. An answer from a request that is no longer the current one is ignored.
void UIWebView::pageLoaded(const HttpRequestPtr& request)
{
    if (request != m_loading)
        return;
    // Cleared before any delegate call, so isLoading is already false there and a load begun from
    // a callback is not wiped out afterwards.
    m_loading.reset();
    const int status = request->responseStatusCode();
    // 304 means "not modified" and carries no new address, so it is not treated as a redirect. A
    // 3xx answer without a Location header is shown like an ordinary page.
    if (status >= 300 && status < 400 && status != 304) {
        if (auto location = findHttpHeader(request->responseHeaders(), "Location")) {
            // With the limit at 10, the tenth redirect arrives with m_loadingHops 9 and passes (10
            // > 10 is false); the eleventh arrives with 10 and fails (11 > 10).
            if (m_loadingHops + 1 > kMaxRedirects) {
                fail({NSURLErrorDomain, NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects"});
                return;
            }
            // Location may be relative, so it is resolved against the address that sent it.
            std::string target = resolveURL(request->url(), text::trim(*location));
            if (target.empty()) {
                fail({NSURLErrorDomain, NSURLErrorBadURL, "bad URL"});
                return;
            }
            // The next hop is a plain GET, as browsers do after a form's POST.
            navigate(NSURLRequest::requestWithURL(target), UIWebViewNavigationType::Other, m_loadingAddsToHistory,
                     m_loadingHops + 1);
            return;
        }
    }
    // An error status still has a page to show, as in any browser.
    show(HtmlPage::parse(request->responseString(), request->url()), request->url());
    // A new page cuts off the forward entries. With three entries and index 0, the list shrinks to
    // one, grows to two and the index becomes 1; with no history, index -1 gives size 0 and then
    // index 0. Redirecting addresses returned earlier, so the final one alone is recorded.
    if (m_loadingAddsToHistory) {
        m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
        m_history.push_back(request->url());
        m_historyIndex = static_cast<int>(m_history.size()) - 1;
    }
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFinishLoad(this);
}

void UIWebView::pageFailed(const HttpRequestPtr& request)
{
    if (request != m_loading)
        return;
    m_loading.reset();
    fail(request->error() ? errorOf(*request->error())
                          : ServiceError{NSURLErrorDomain, NSURLErrorUnknown, "unknown error"});
}

// Reports a failure to the delegate and leaves the shown page as it is. The view is held because
// the delegate may release it during the call.
void UIWebView::fail(const ServiceError& error)
{
    auto keep = selfAs<UIWebView>();
    if (auto delegate = m_delegate.lock())
        delegate->webView_didFailLoadWithError(this, error);
}

// Shows given HTML without asking should-start and without touching the history. Parsing happens
// at once, but showing and did-finish wait for the main run loop, so the caller gets control back
// before did-finish arrives.
void UIWebView::loadHTMLString_baseURL(const std::string& html, const std::string& baseURL)
{
    if (m_loading)
        m_loading->clearDelegatesAndCancel();
    m_loading.reset();
    auto keep = selfAs<UIWebView>();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidStartLoad(this);
    // The posted task holds the view weakly: waiting for its turn does not keep the view alive,
    // and if the view is gone by then nothing happens.
    std::weak_ptr<UIWebView> weak = keep;
    HtmlPage page = HtmlPage::parse(html, baseURL);
    RunLoop::main().post([weak, page, baseURL] {
        auto self = weak.lock();
        if (!self)
            return;
        self->show(page, baseURL);
        if (auto delegate = self->m_delegate.lock())
            delegate->webViewDidFinishLoad(self.get());
    });
}

void UIWebView::stopLoading()
{
    if (!m_loading)
        return;
    // Delegates are cleared first so that the cancel does not come back through pageFailed as
    // well; the delegate gets the one failure sent below, with isLoading already false.
    m_loading->clearDelegatesAndCancel();
    m_loading.reset();
    fail({NSURLErrorDomain, NSURLErrorCancelled, "cancelled"});
}

// Fetches the shown address again as a plain GET, without adding a history entry; does nothing
// before a page with an address has been shown.
void UIWebView::reload()
{
    if (!m_currentURL.empty())
        navigate(NSURLRequest::requestWithURL(m_currentURL), UIWebViewNavigationType::Reload, false);
}

void UIWebView::goBack()
{
    if (!canGoBack())
        return;
    // Moves the index itself and navigates with addToHistory false, so pageLoaded leaves the list
    // alone. From index 2 of three entries this goes to 1, and goForward can still return to 2.
    --m_historyIndex;
    navigate(NSURLRequest::requestWithURL(m_history[static_cast<std::size_t>(m_historyIndex)]),
             UIWebViewNavigationType::BackForward, false);
}

void UIWebView::goForward()
{
    if (!canGoForward())
        return;
    ++m_historyIndex;
    navigate(NSURLRequest::requestWithURL(m_history[static_cast<std::size_t>(m_historyIndex)]),
             UIWebViewNavigationType::BackForward, false);
}

// Replaces the page and makes its fields, then lays it out at once. Fields are stored with their
// block's index, which is valid for this m_page alone, so both must change together.
void UIWebView::show(HtmlPage page, const std::string& url)
{
    m_page = std::move(page);
    m_currentURL = url;
    // The old page's fields go with it, and so does the keyboard one of them held.
    for (const auto& [index, field] : m_fields)
        if (field->isFirstResponder())
            field->resignFirstResponder();
    m_fields.clear();
    for (std::size_t i = 0; i < m_page.blocks.size(); ++i) {
        const HtmlBlock& block = m_page.blocks[i];
        if (block.kind != HtmlBlock::Kind::Field)
            continue;
        auto field = alloc<UITextField>();
        // A provisional frame; layoutSubviews sets the real position and width.
        field->initWithFrame(CGRectMake(0, 0, 100, 32));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setPlaceholder(block.placeholder);
        field->setText(block.value);
        field->setSecureTextEntry(block.secure);
        m_fields.emplace_back(static_cast<int>(i), field);
    }
    layoutSubviews();
}

std::vector<std::shared_ptr<UITextField>> UIWebView::formFields() const
{
    std::vector<std::shared_ptr<UITextField>> out;
    for (const auto& [index, field] : m_fields)
        out.push_back(field);
    return out;
}

// Collects the pairs in a fixed order: hidden inputs, fields as currently typed, then the pressed
// button. A form index out of range does nothing, and a submitBlock out of range, such as -1,
// sends the form without a button.
void UIWebView::submitForm(int form, int submitBlock)
{
    if (form < 0 || form >= static_cast<int>(m_page.forms.size()))
        return;
    const HtmlForm& target = m_page.forms[static_cast<std::size_t>(form)];
    form_body::Fields pairs;
    auto add = [&](const std::string& name, const std::string& value) {
        // Inputs without a name are not sent, as in HTML forms.
        if (!name.empty())
            pairs.emplace_back(name, value);
    };
    for (const auto& [name, value] : target.hidden)
        add(name, value);
    for (const auto& [index, field] : m_fields)
        if (m_page.blocks[static_cast<std::size_t>(index)].form == form)
            add(m_page.blocks[static_cast<std::size_t>(index)].name, field->text());
    if (submitBlock >= 0 && submitBlock < static_cast<int>(m_page.blocks.size()))
        add(m_page.blocks[static_cast<std::size_t>(submitBlock)].name,
            m_page.blocks[static_cast<std::size_t>(submitBlock)].value);
    // An empty action submits to the page's own address.
    std::string address = resolveURL(m_currentURL, target.action.empty() ? m_currentURL : target.action);
    if (address.empty())
        return;
    const std::string fields = form_body::urlEncoded(pairs);
    NSURLRequest request;
    if (target.method == "post") {
        request = NSURLRequest::requestWithURL(address);
        request.HTTPMethod = "POST";
        request.HTTPBody = fields;
    } else {
        // Fragment and old query must go before the fields are appended, or the fields would land
        // behind them. An address ending in /s?a=1#top with the fields q=x ends in /s?q=x. Without
        // a # or ?, find gives npos and substr keeps the whole text.
        address = address.substr(0, address.find('#'));
        address = address.substr(0, address.find('?')) + (fields.empty() ? "" : "?" + fields);
        request = NSURLRequest::requestWithURL(address);
    }
    navigate(request, UIWebViewNavigationType::FormSubmitted, true);
}

// Rebuilds the column from m_page, with y as the top of the next block. In a view 320 wide, blocks
// are 304 wide and start at 8; a field first puts the next block at 8 + 32 + 8 = 48, and a submit
// button there puts the one after at 48 + 36 + 8 = 92.
void UIWebView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (!m_scrollView)
        return;
    // Walks a copy, because removing a view changes the scroll view's own list. The text fields
    // survive removal since m_fields also owns them.
    for (auto subview : std::vector<std::shared_ptr<UIView>>(m_scrollView->subviews()))
        subview->removeFromSuperview();
    // Link frames belong to one layout and are collected afresh below.
    m_links.clear();
    double width = bounds().size.width - 2 * kMargin;
    double y = kMargin;
    for (std::size_t index = 0; index < m_page.blocks.size(); ++index) {
        const HtmlBlock& block = m_page.blocks[index];
        if (block.kind == HtmlBlock::Kind::Field) {
            // Finds the field made for this block by its index, so the same object, with its typed
            // text, is placed again.
            for (const auto& [i, field] : m_fields) {
                if (i != static_cast<int>(index))
                    continue;
                field->setFrame(CGRectMake(kMargin, y, width, 32));
                m_scrollView->addSubview(field);
            }
            y += 32 + kBlockGap;
            continue;
        }
        if (block.kind == HtmlBlock::Kind::Submit) {
            auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
            button->setFrame(CGRectMake(kMargin, y, width, 36));
            button->setTitle_forState(block.text, UIControlStateNormal);
            // The view owns the button through the scroll view, so a strong reference in the
            // handler would form a cycle and keep both alive.
            std::weak_ptr<UIWebView> weak = selfAs<UIWebView>();
            // Copied as numbers, because a reference to the block would dangle once the page is
            // replaced.
            const int form = block.form, submit = static_cast<int>(index);
            button->addHandler_forControlEvents(
                [weak, form, submit](UIControl*) {
                    if (auto self = weak.lock())
                        self->submitForm(form, submit);
                },
                UIControlEventTouchUpInside);
            m_scrollView->addSubview(button);
            y += 36 + kBlockGap;
            continue;
        }
        if (block.kind == HtmlBlock::Kind::Image) {
            // Pictures are fetched on their own and appear when they arrive.
            auto imageView = alloc<UIImageView>();
            // The space is fixed at half the width, whatever the picture's size, so later blocks
            // do not move when it arrives: a width of 304 reserves 152.
            imageView->initWithFrame(CGRectMake(kMargin, y, width, width * 0.5));
            imageView->setBackgroundColor(UIColor::colorWithWhite_alpha(0.9, 1));
            m_scrollView->addSubview(imageView);
            std::string src = resolveURL(m_currentURL, block.href);
            std::string scheme = serviceURL::scheme(src);
            // An address with another scheme, or one that does not resolve, leaves the grey box in
            // place.
            if (scheme == "http" || scheme == "https") {
                auto request = HttpRequest::requestWithURL(src);
                std::weak_ptr<UIImageView> weakImage = imageView;
                request->setDelegate(HttpDelegate(
                    imageView,
                    [weakImage](const HttpRequestPtr& answer) {
                        auto view = weakImage.lock();
                        // The bytes are dropped if the picture view is gone by now or the status
                        // is not 200. There is no failure handler either, so in these cases a box
                        // still shown stays grey.
                        if (!view || answer->responseStatusCode() != 200)
                            return;
                        const std::string& body = answer->responseData();
                        view->setImage(UIImage::imageWithData(std::vector<std::uint8_t>(body.begin(), body.end())));
                    },
                    nullptr));
                request->startAsynchronous(m_transport);
            }
            y += width * 0.5 + kBlockGap;
            continue;
        }
        auto label = alloc<UILabel>();
        // Height 0 is provisional. Text, font and unlimited lines must be set before sizeThatFits,
        // which measures the wrapped height at this width.
        label->initWithFrame(CGRectMake(kMargin, y, width, 0));
        label->setNumberOfLines(0);
        label->setText(block.text);
        label->setFont(block.bold ? UIFont::boldSystemFontOfSize(block.fontSize)
                                  : UIFont::systemFontOfSize(block.fontSize));
        bool link = block.kind == HtmlBlock::Kind::Link;
        label->setTextColor(link ? UIColor::colorWithRed_green_blue_alpha(0, 0.33, 0.8, 1)
                                 : colorOf(block.color, UIColor::blackColor()));
        CGSize size = label->sizeThatFits({width, CGFLOAT_MAX_SIZE});
        CGRect frame = CGRectMake(kMargin, y, width, size.height);
        label->setFrame(frame);
        m_scrollView->addSubview(label);
        // Stores the address as the page wrote it; tapAtPoint resolves it against the current URL.
        if (link)
            m_links.emplace_back(frame, block.href);
        y += size.height + kBlockGap;
    }
    // The content is at least as tall as the view: a column ending at 92 in a view 480 high gives
    // 480.
    m_scrollView->setContentSize({bounds().size.width, std::max(y, bounds().size.height)});
}

// Converts content coordinates to the view's by subtracting the scroll offset: a link at y 600
// with the page scrolled by 500 is returned at 100. Nothing is clipped, so links scrolled out of
// sight are returned with frames outside the bounds.
std::vector<std::pair<CGRect, std::string>> UIWebView::visibleLinks() const
{
    std::vector<std::pair<CGRect, std::string>> out;
    CGPoint offset = m_scrollView ? m_scrollView->contentOffset() : CGPoint{};
    for (const auto& [frame, href] : m_links) {
        CGRect shown = frame;
        shown.origin.x -= offset.x;
        shown.origin.y -= offset.y;
        out.emplace_back(shown, href);
    }
    return out;
}

// The first link containing the point wins. Left and top edges count as inside, right and bottom
// as outside, so frames that touch do not both match. True means a navigation was attempted, even
// if the delegate then refuses it.
bool UIWebView::tapAtPoint(CGPoint point)
{
    for (const auto& [frame, href] : visibleLinks()) {
        if (point.x >= frame.origin.x && point.x < frame.origin.x + frame.size.width && point.y >= frame.origin.y &&
            point.y < frame.origin.y + frame.size.height) {
            std::string target = resolveURL(m_currentURL, href);
            if (target.empty())
                return false;
            navigate(NSURLRequest::requestWithURL(target), UIWebViewNavigationType::LinkClicked, true);
            return true;
        }
    }
    return false;
}

// A touch that follows no link goes on to the base class's handling.
void UIWebView::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto touch = touches.anyObject();
    if (!touch || !tapAtPoint(touch->locationInView(this)))
        UIView::touchesEnded_withEvent(touches, event);
}
