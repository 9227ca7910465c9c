// Return URLs of the payment and chat clients, the check of a payment result, and the reports
// of paid orders ("Upgradeorders") with their pending list unupdatedOrderIds.alix.
#include "app/AppDelegate.h"
#include "app/ReturnURLs.h"
#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "payment/KXAlixPay.h"
#include "payment/PaidOrders.h"
#include "payment/PayingOrder.h"
#include "payment/ResultVerifier.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <cmath>

std::string AppDelegate::unupdatedOrderIdsPath()
{
    return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderDocuments), "unupdatedOrderIds.alix");
}

std::optional<bool> AppDelegate::application_handleOpenURL(UIApplication*, const std::string& url)
{
    logging::debug("application ：%@", url);
    // The chat client's answers are recognised by the kit itself (our identifier as the scheme,
    // "wechat" as the host); everything else may be a payment result.
    if (WXApi::handleOpenURL(url, this))
        return true;
    return parseURL(url);
}

std::optional<bool> AppDelegate::application_openURL_sourceApplication_annotation(UIApplication*,
                                                                                  const std::string& url,
                                                                                  const std::string& sourceApplication,
                                                                                  const Value&)
{
    if (sourceApplication.empty())
        return false;
    if (ReturnURLs::isPaymentClient(sourceApplication))
        return parseURL(url);
    if (ReturnURLs::isChatClient(sourceApplication))
        return WXApi::handleOpenURL(url, this);
    return false;
}

void AppDelegate::showPaymentAlert(const std::string& message)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("提示", message, {}, "确定", {});
    alert->show();
}

bool AppDelegate::parseURL(const std::string& url)
{
    if (!ReturnURLs::isOurScheme(url))
        return false;
    const std::optional<PaymentResult> result = KXAlixPay::handleOpenURL(url);
    if (!result)
        return false;
    // The signature is logged as its length only; the rest is what the payment client shows anyway,
    // but a text that is not printable (control characters, broken UTF-8) goes by its length too.
    const auto printed = [](const std::string& text) {
        return ReturnURLs::isPrintable(text) ? text : std::to_string(text.size()) + " bytes not shown";
    };
    logging::info("resultStatus[%@] memo[%@] result[%@] signType[%@] sign[%@ chars]", result->statusCode,
                  printed(result->statusMessage), printed(result->resultString), printed(result->signType),
                  result->signString.size());
    if (result->statusCode != PaymentResult::kPaid) {
        showPaymentAlert(ReturnURLs::paymentResultMessage(result->statusCode, result->statusMessage));
        m_order["state"] = "0";
        return false;
    }
    // Paid only when the payment service's signature holds and the signed text names the order
    // as it was handed over (number, amount, partner, seller), with success: a result of another
    // order, of another amount, or one without success, pays nothing.
    const Value key = NSObjectAdditions::objectForKey_inDictionary("alipay_public_key", m_order);
    const ResultVerifier verifier(key.is_string() ? key.get<std::string>() : std::string());
    const AlipayOrderFields handedOver = KXAlixPay::generateOrderByProductInfo(PayingOrder::paymentInfo(m_order));
    if (!verifier.verifyPaidResult(*result, handedOver)) {
        showPaymentAlert("签名错误，请联系软件产商反馈情况");
        return true;
    }
    // A result opened again (also after a restart) finds the payment recorded and reports nothing.
    if (isPaidHere(m_order)) {
        showPaymentAlert("该订单已支付");
        return true;
    }
    showPaymentAlert("支付 成功！");
    if (value::integerValue(NSObjectAdditions::objectForKey_inDictionary("state", m_order)) == 1) {
        const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", m_order));
        PayingOrder::markPaid(m_order);
        // The pending report first: once it is stored, a run that ends at any later instant
        // leaves "paid and still to report", and the next launch reports it and completes the
        // rest of the record. Should it not be stored, the paid state is not stored either (the
        // files keep saying "not yet paid here"): the report goes out now and the user is told.
        if (indexOfOrderIdInUnupdatedOrderIds(id) < 0)
            m_unupdatedOrderIds.push_back(std::to_string(id));
        bool stored = writeUnupdatedOrderIds();
        PaidOrders::add(m_paidOrders, PaidOrders::orderNumberOf(m_order), id);
        if (stored)
            stored = PaidOrders::store(m_paidOrders, PaidOrders::filePath()) &&
                PayingOrder::store(m_order, PayingOrder::filePath());
        updateOrderWithId(id);
        NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(PayingOrder::kPaidNotification);
        if (!stored)
            showPaymentAlert("支付记录未能保存到本机，请保持网络连接，直到订单状态更新");
    }
    return true;
}

bool AppDelegate::writeUnupdatedOrderIds()
{
    return NSFileManagerAdditions::writeInfo_toFileAtPath(m_unupdatedOrderIds, unupdatedOrderIdsPath());
}

void AppDelegate::recoverPaymentRecord()
{
    // A run that ended between writing a temporary file and renaming it left the temporary
    // file; the file it was to replace is whole (the old or the new copy).
    for (const std::string& path : {unupdatedOrderIdsPath(), PaidOrders::filePath(), PayingOrder::filePath()})
        files::removeLeftoverTemporaries(path);
    m_paidOrders = PaidOrders::load(PaidOrders::filePath());
    // The pending id is written first: a stored order that waits for its result ("state" "1")
    // while its id is pending was paid, and the run ended before the rest was stored. An order
    // stored paid by a version that kept no paid orders joins them here too.
    const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", m_order));
    const bool pending = id != 0 && indexOfOrderIdInUnupdatedOrderIds(id) >= 0;
    if (!pending && !PayingOrder::isPaid(m_order))
        return;
    if (PaidOrders::add(m_paidOrders, PaidOrders::orderNumberOf(m_order), id))
        PaidOrders::store(m_paidOrders, PaidOrders::filePath());
    if (!PayingOrder::isPaid(m_order)) {
        PayingOrder::markPaid(m_order);
        PayingOrder::store(m_order, PayingOrder::filePath());
    }
}

bool AppDelegate::isPaidHere(const Value& order) const
{
    if (PaidOrders::contains(m_paidOrders, PaidOrders::orderNumberOf(order)))
        return true;
    const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", order));
    if (id != 0 && indexOfOrderIdInUnupdatedOrderIds(id) >= 0)
        return true;
    if (!PayingOrder::isPaid(m_order))
        return false;
    return &order == &m_order || PayingOrder::isSameOrder(m_order, order);
}

void AppDelegate::portalListedOrders(const Value& rows)
{
    if (!rows.is_array())
        return;
    bool changed = false;
    for (const auto& row : rows) {
        if (!row.is_object() || value::boolValue(NSObjectAdditions::objectForKey_inDictionary("paystatus", row)))
            continue;
        changed = PaidOrders::remove(m_paidOrders, PaidOrders::orderNumberOf(row)) || changed;
    }
    if (changed)
        PaidOrders::store(m_paidOrders, PaidOrders::filePath());
}

long AppDelegate::indexOfOrderIdInUnupdatedOrderIds(long long orderId) const
{
    for (std::size_t i = 0; i < m_unupdatedOrderIds.size(); ++i)
        if (value::integerValue(m_unupdatedOrderIds[i]) == orderId)
            return static_cast<long>(i);
    return -1;
}

void AppDelegate::updateOrderWithId(long long orderId)
{
    if (!m_dataCenter || m_reportsInFlight.count(orderId) > 0 || m_reportRetryTimers.count(orderId) > 0 ||
        indexOfOrderIdInUnupdatedOrderIds(orderId) < 0)
        return;
    m_reportsInFlight.insert(orderId);
    PortalOperations::send(*m_dataCenter, PortalOperations::upgradeorders(orderId));
}

void AppDelegate::reportPendingOrders()
{
    for (const auto& id : Value(m_unupdatedOrderIds))
        updateOrderWithId(value::integerValue(id));
}

void AppDelegate::upgradeOrdersReplyArrived(const Value& userInfo)
{
    const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", userInfo));
    m_reportsInFlight.erase(id);
    m_reportFailures.erase(id);
    if (auto timer = m_reportRetryTimers.find(id); timer != m_reportRetryTimers.end()) {
        timer->second->invalidate();
        m_reportRetryTimers.erase(timer);
    }
    // The portal has the payment: every entry of the order leaves the list, so that it is never
    // reported again (a list written by an older run may hold an id twice).
    const auto before = m_unupdatedOrderIds.size();
    for (long index = indexOfOrderIdInUnupdatedOrderIds(id); index >= 0; index = indexOfOrderIdInUnupdatedOrderIds(id))
        m_unupdatedOrderIds.erase(m_unupdatedOrderIds.begin() + index);
    if (m_unupdatedOrderIds.size() != before)
        writeUnupdatedOrderIds();
}

double AppDelegate::reportRetryPause(long long orderId) const
{
    auto failures = m_reportFailures.find(orderId);
    const int count = failures == m_reportFailures.end() ? 0 : failures->second;
    if (count <= 1)
        return kReportRetryFirstPause;
    return std::min(kReportRetryLongestPause, kReportRetryFirstPause * std::ldexp(1.0, std::min(count - 1, 30)));
}

void AppDelegate::upgradeOrdersFailed(const Value& userInfo)
{
    const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", userInfo));
    m_reportsInFlight.erase(id);
    // Reports of orders that have left the list (confirmed meanwhile) are not repeated.
    if (indexOfOrderIdInUnupdatedOrderIds(id) < 0)
        return;
    ++m_reportFailures[id];
    auto& timer = m_reportRetryTimers[id];
    if (timer)
        timer->invalidate();
    std::weak_ptr<AppDelegate> weak = selfAs<AppDelegate>();
    timer = NSTimer::scheduledTimerWithTimeInterval_repeats_block(reportRetryPause(id), false,
                                                                  [weak, id](const std::shared_ptr<NSTimer>&) {
                                                                      if (auto self = weak.lock()) {
                                                                          self->m_reportRetryTimers.erase(id);
                                                                          self->updateOrderWithId(id);
                                                                      }
                                                                  });
}
