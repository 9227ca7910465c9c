// Return URLs of the payment and chat clients, the check of a payment result, and the reports
// of paid orders ("Upgradeorders") with their pending list unupdatedOrderIds.alix.
#include "app/AppDelegate.h"
#include "app/ReturnURLs.h"
#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "screens/commerce/KXAlixPay.h"
#include "screens/commerce/PayingOrder.h"
#include "screens/commerce/ResultVerifier.h"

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
    // The signature is logged as its length only; the rest is what the payment client shows anyway.
    logging::info("resultStatus[%@] memo[%@] result[%@] signType[%@] sign[%@ chars]", result->statusCode,
                  result->statusMessage, result->resultString, result->signType, result->signString.size());
    if (result->statusCode != PaymentResult::kPaid) {
        showPaymentAlert(result->statusMessage);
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
    if (PayingOrder::isPaid(m_order)) {
        showPaymentAlert("该订单已支付");
        return true;
    }
    showPaymentAlert("支付 成功！");
    if (value::integerValue(NSObjectAdditions::objectForKey_inDictionary("state", m_order)) == 1) {
        // The paid state reaches the stored order (atomically) before anything is reported.
        PayingOrder::markPaid(m_order);
        PayingOrder::store(m_order, PayingOrder::filePath());
        const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", m_order));
        m_unupdatedOrderIds.push_back(std::to_string(id));
        writeUnupdatedOrderIds();
        updateOrderWithId(id);
        NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(PayingOrder::kPaidNotification);
    }
    return true;
}

void AppDelegate::writeUnupdatedOrderIds()
{
    NSFileManagerAdditions::writeInfo_toFileAtPath(m_unupdatedOrderIds, unupdatedOrderIdsPath());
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
    if (m_dataCenter)
        PortalOperations::send(*m_dataCenter, PortalOperations::upgradeorders(orderId));
}

void AppDelegate::upgradeOrdersReplyArrived(const Value& userInfo)
{
    const long long id = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("orderid", userInfo));
    m_reportFailures.erase(id);
    if (auto timer = m_reportRetryTimers.find(id); timer != m_reportRetryTimers.end()) {
        timer->second->invalidate();
        m_reportRetryTimers.erase(timer);
    }
    const long index = indexOfOrderIdInUnupdatedOrderIds(id);
    if (index < 0)
        return;
    m_unupdatedOrderIds.erase(m_unupdatedOrderIds.begin() + index);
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
