#pragma once
// What a favourite or a comment is about, as the server files it ("Type" of "collection", "type" of
// "getcomments" and "submitcomments"). The item page maps its DetailType onto it: news 0 to 3,
// product 1 to 1, demand 2 to 2.
enum SubjectType : int { SubjectTypeProduct = 1, SubjectTypeDemand = 2, SubjectTypeNews = 3, SubjectTypeShop = 4 };
