#include "screens/pages/DetailViewController_Shop.h"

#include "screens/pages/ItemPictures.h"

void DetailViewController_Shop::initWithType_detail(int type, const Value& detail)
{
    init();
    m_type = type;
    m_detail = detail;
    m_attributes = Value::array();
    if (type == DetailTypeProduct)
        m_pictures = picturesOfRecord(detail);
}
