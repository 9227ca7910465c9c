#pragma once
// Mail and text-message sharing for every screen: the phone's mail composer (or,
// where the phone cannot send mail, the mail application through a mailto: URL)
// and the text-message composer, each reporting back to the screen that opened
// it, which dismisses it. The item and shop pages send their share text by text
// message; the about-us page writes a mail to its record's address.
//
// Recipients are a JSON array of texts; null (nil) or any other kind means none.
// A missing subject (nullopt) becomes "邮件分享"; an empty one stays empty.
#include "platform/foundation/Value.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"

#include <memory>
#include <optional>
#include <string>

class UIViewController;

namespace UIViewControllerAdditions {

void showMailPickerTo_withSubject_content_mimeType_fileName_data(
    const std::shared_ptr<UIViewController>& screen, const Value& recipients, const std::optional<std::string>& subject,
    const std::optional<std::string>& content, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& fileName, const std::optional<std::string>& data);

// Presents the mail composer over the screen and answers it (nothing when the screen cannot present).
std::shared_ptr<MFMailComposeViewController> displayComposerSheetTo_withSubject_content_mimeType_fileName_data(
    const std::shared_ptr<UIViewController>& screen, const Value& recipients, const std::optional<std::string>& subject,
    const std::optional<std::string>& content, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& fileName, const std::optional<std::string>& data);

// Hands the system a mailto: URL; each recipient, the subject and the body are
// encoded as URL components of their own, so no text can add a header of its own.
void launchMailAppOnDeviceTo_withSubject_content(const Value& recipients, const std::optional<std::string>& subject,
                                                 const std::optional<std::string>& content);
std::string mailtoURL(const Value& recipients, const std::optional<std::string>& subject,
                      const std::optional<std::string>& content);

void mailComposeController_didFinishWithResult_error(const std::shared_ptr<UIViewController>& screen,
                                                     MFMailComposeViewController* controller,
                                                     MFMailComposeResult result);

// The text-message composer when the phone can send text messages, else an alert saying why.
void showSMSPickerTo_withContent(const std::shared_ptr<UIViewController>& screen, const Value& recipients,
                                 const std::string& content);

void messageComposeViewController_didFinishWithResult(const std::shared_ptr<UIViewController>& screen,
                                                      MFMessageComposeViewController* controller,
                                                      MessageComposeResult result);

}  // namespace UIViewControllerAdditions
