#pragma once
// Tells the navigation strip how to make its six tab root screens (they live in the screens'
// folders, above the application shell). The executable and the tests call it before launching.
void registerTabScreens();
