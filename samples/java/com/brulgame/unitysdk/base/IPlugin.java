package com.brulgame.unitysdk.base;

public interface IPlugin {
}
