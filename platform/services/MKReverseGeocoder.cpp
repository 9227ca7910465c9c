/*
 * Sends one HTTP request for the stored coordinate and turns the JSON answer into a placemark or
 * an error for the delegate. While the request runs, the geocoder holds a strong reference to
 * itself, so the caller need not keep it. Success, failure and cancel each drop that reference
 * together with the request. Both are cleared before the delegate is called, so it can start the
 * geocoder again from its callback.
 */
#include "platform/services/MKReverseGeocoder.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

#include <cstdio>

namespace {

// True when the component's types array holds the given text. A missing or malformed array counts
// as no match, and entries that are not strings are passed over.
bool hasType(const Value& component, const char* type)
{
    auto types = component.find("types");
    if (types == component.end() || !types->is_array())
        return false;
    for (const auto& t : *types)
        if (t.is_string() && t.get<std::string>() == type)
            return true;
    return false;
}

// A missing key or a value that is not a string reads as empty, so an incomplete answer leaves a
// field blank.
std::string textOf(const Value& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void MKReverseGeocoder::start(std::shared_ptr<HttpTransport> transport)
{
    // A start while a request is running is ignored; that request goes on.
    if (m_request)
        return;
    char latlng[64];
    // Six decimals give texts such as 39.904200,116.407400, fine to about 0.1 metre.
    std::snprintf(latlng, sizeof latlng, "%.6f,%.6f", m_coordinate.latitude, m_coordinate.longitude);
    m_request = HttpRequest::requestWithURL(settings::mapServiceURL() + "/maps/api/geocode/json?latlng=" + latlng +
                                            "&language=zh-CN");
    m_request->setTimeOutSeconds(30);
    // The geocoder must already be owned by a shared_ptr, or shared_from_this throws.
    m_keepAlive = shared_from_this();
    m_request->setDelegate(
        HttpDelegate::of(m_keepAlive, &MKReverseGeocoder::requestFinished, &MKReverseGeocoder::requestFailed));
    m_request->startAsynchronous(std::move(transport));
}

void MKReverseGeocoder::cancel()
{
    // The delegates are cleared along with the request, so a cancelled query reports neither a
    // placemark nor an error.
    if (m_request)
        m_request->clearDelegatesAndCancel();
    m_request.reset();
    // Comes last because it may release the last owner of this object.
    m_keepAlive.reset();
}

std::variant<MKPlacemark, ServiceError> MKReverseGeocoder::placemarkFromAnswer(const std::string& json,
                                                                               CLLocationCoordinate2D coordinate)
{
    Value answer = json::read(json).value_or(Value());
    if (!answer.is_object())
        return ServiceError{MKErrorDomain, MKErrorServerFailure, "The map service's answer is not readable"};
    std::string status = textOf(answer, "status");
    auto results = answer.find("results");
    // OK without any result counts as an unknown place too. This test also guarantees that the
    // first element exists when the status is still OK further down.
    if (status == "ZERO_RESULTS" ||
        (status == "OK" && (results == answer.end() || !results->is_array() || results->empty())))
        return ServiceError{MKErrorDomain, MKErrorPlacemarkNotFound, "No place is known at this position"};
    if (status == "OVER_QUERY_LIMIT")
        return ServiceError{MKErrorDomain, MKErrorLoadingThrottled, "The map service is asked too often"};
    // The status is compared first, so results is not touched for other statuses, where it may be
    // absent.
    if (status != "OK" || !(*results)[0].is_object())
        return ServiceError{MKErrorDomain, MKErrorServerFailure, "The map service answered " + status};

    const Value& first = (*results)[0];
    MKPlacemark placemark;
    // The placemark carries the coordinate that was asked about, not one from the answer.
    placemark.coordinate = coordinate;
    placemark.name = textOf(first, "formatted_address");
    auto components = first.find("address_components");
    if (components != first.end() && components->is_array()) {
        // The first matching branch takes the component, so one typed both locality and political
        // fills only the city. If two components match the same branch, the later one overwrites
        // the earlier.
        for (const auto& component : *components) {
            if (!component.is_object())
                continue;
            std::string longName = textOf(component, "long_name");
            if (hasType(component, "locality"))
                placemark.locality = longName;
            else if (hasType(component, "administrative_area_level_1"))
                placemark.administrativeArea = longName;
            else if (hasType(component, "sublocality") || hasType(component, "sublocality_level_1"))
                placemark.subLocality = longName;
            else if (hasType(component, "route"))
                placemark.thoroughfare = longName;
            else if (hasType(component, "country")) {
                placemark.country = longName;
                placemark.countryCode = textOf(component, "short_name");
            }
        }
    }
    return placemark;
}

void MKReverseGeocoder::requestFinished(const HttpRequestPtr& request)
{
    // The self-reference moves into a local, which keeps the geocoder alive to the end of this
    // function even if the delegate lets go of it.
    auto keep = std::move(m_keepAlive);
    m_request.reset();
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // The body is parsed only for status 200; any other becomes a server failure that names the
    // status.
    if (request->responseStatusCode() != 200) {
        delegate->reverseGeocoder_didFailWithError(
            this,
            {MKErrorDomain, MKErrorServerFailure,
             "The map service answered with status " + std::to_string(request->responseStatusCode())});
        return;
    }
    auto outcome = placemarkFromAnswer(request->responseString(), m_coordinate);
    if (auto* placemark = std::get_if<MKPlacemark>(&outcome))
        delegate->reverseGeocoder_didFindPlacemark(this, *placemark);
    else
        delegate->reverseGeocoder_didFailWithError(this, std::get<ServiceError>(outcome));
}

void MKReverseGeocoder::requestFailed(const HttpRequestPtr& request)
{
    auto keep = std::move(m_keepAlive);
    m_request.reset();
    // The request may carry no error, in which case the detail stays empty.
    std::string detail = request->error() ? request->error()->detail : std::string();
    if (auto delegate = m_delegate.lock())
        delegate->reverseGeocoder_didFailWithError(
            this, {MKErrorDomain, MKErrorServerFailure, "The map service cannot be reached " + detail});
}
